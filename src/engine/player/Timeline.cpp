/*
 * Builds and queries a timeline frame by frame. Tags accumulate in a pending frame until showFrame
 * appends it, labels attach to the frame being built, and finish closes the stream and fixes the
 * frame count.
 */
#include "engine/player/Timeline.h"

#include <algorithm>

namespace yx::player {

namespace {
// Folds only ASCII A-Z, so any other byte, including those of UTF-8 sequences, must match exactly.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}
} // namespace

int TimelineDef::framesLoaded() const {
    if (complete_) return declared_;
    // While streaming, frames read beyond the declared count are not reported.
    return std::min<int>(int(frames_.size()), declared_);
}

const std::vector<FrameCommand>& TimelineDef::commands(int frame) const {
    static const std::vector<FrameCommand> none;
    if (frame < 1 || frame > int(frames_.size())) return none;
    return frames_[size_t(frame - 1)].commands;
}

int TimelineDef::frameForLabel(std::string_view label, bool caseSensitive) const {
    for (const auto& [name, frame] : labels_)
        if (caseSensitive ? name == label : equalsNoCase(name, label)) return frame;
    return 0;
}

void TimelineDef::addLabel(std::string name) {
    // frames_.size() + 1 is the 1-based number of the frame still pending.
    int frame = int(frames_.size()) + 1;
    // The first label of a name wins, as lookups stop there anyway.
    labels_.emplace_back(std::move(name), frame);
}

void TimelineDef::showFrame() {
    frames_.push_back(std::move(pending_));
    pending_ = {};
}

void TimelineDef::finish() {
    if (complete_) return;
    if (!pending_.commands.empty()) showFrame();
    complete_ = true;
    // Flash Player counts the frames the file has, whatever its header declared.
    if (!frames_.empty()) declared_ = int(frames_.size());
}

} // namespace yx::player
