#pragma once
// A timeline's definition: the control tags of each frame in file order, its labels and its
// stream sound. The root timeline grows while the movie streams; a sprite's is read at once.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/format/ControlRecords.h"
#include "engine/format/SoundRecords.h"
#include "engine/format/Tag.h"

namespace yx::player {

using FrameCommand =
    std::variant<format::PlaceObject, format::RemoveObject, format::DoAction,
                 format::DoInitAction, format::StartSound, format::SoundStreamBlock,
                 format::SetBackgroundColor, format::DoAbc, format::SymbolClass>;

struct FrameDef {
    std::vector<FrameCommand> commands;
};

class TimelineDef {
public:
    explicit TimelineDef(int declaredFrames) : declared_(declaredFrames < 1 ? 1 : declaredFrames) {}

    // Frames as the clip counts them: the declared count (at least 1); frames past the last
    // one in the file are empty.
    int totalFrames() const { return declared_; }
    // Complete frames (ended by ShowFrame, or all once the stream is complete). 1-based frames
    // 1..framesLoaded() can be shown.
    int framesLoaded() const;
    bool complete() const { return complete_; }
    // Commands of 1-based `frame`; empty for frames past the file's end.
    const std::vector<FrameCommand>& commands(int frame) const;

    // 1-based frame of a label, or 0. AVM1 looks labels up without letter case.
    int frameForLabel(std::string_view label, bool caseSensitive = false) const;
    const std::vector<std::pair<std::string, int>>& labels() const { return labels_; }
    const std::optional<format::SoundStreamHead>& streamHead() const { return streamHead_; }

    // Building, in tag order.
    void add(FrameCommand command) { pending_.commands.push_back(std::move(command)); }
    void addLabel(std::string name); // for the frame being built
    void setStreamHead(format::SoundStreamHead head) { streamHead_ = std::move(head); }
    void showFrame();
    // No more tags: a last frame without ShowFrame still counts when it has commands.
    void finish();

private:
    int declared_;
    std::vector<FrameDef> frames_;
    FrameDef pending_;
    std::vector<std::pair<std::string, int>> labels_;
    std::optional<format::SoundStreamHead> streamHead_;
    bool complete_ = false;
};

} // namespace yx::player
