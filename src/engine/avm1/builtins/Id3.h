#pragma once
// ID3v2 tags at the start of an MP3 file, as Sound.id3 shows them: text frames by their
// four-letter id, the common ones also by name (songname, artist ...), comments collected.

#include <cstdint>
#include <string>
#include <vector>

namespace yx::avm1 {

struct Id3Field {
    std::string name;
    std::string value;              // UTF-8
    std::vector<std::string> list;  // several values (COMM): shown as an array
};

// False when the file has no ID3v2 tag. Malformed frames end the walk, keeping what was read.
bool readId3(const std::vector<uint8_t>& file, std::vector<Id3Field>& out);

} // namespace yx::avm1
