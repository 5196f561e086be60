#include "engine/avm1/builtins/Id3.h"

#include "engine/format/Strings.h"

#include <algorithm>
#include <string_view>

namespace yx::avm1 {

namespace {


// Reads one string in `enc` from p, up to its terminator or the end; p moves past it.
std::string readString(const uint8_t*& p, const uint8_t* end, uint8_t enc) {
    std::string out;
    if (enc == 1 || enc == 2) {
        bool little = false;
        if (enc == 1 && end - p >= 2) {
            if (p[0] == 0xFF && p[1] == 0xFE) little = true;
            if ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF)) p += 2;
        }
        while (end - p >= 2) {
            uint32_t u = little ? (p[0] | (p[1] << 8)) : ((p[0] << 8) | p[1]);
            p += 2;
            if (u == 0) break;
            if (u >= 0xD800 && u < 0xDC00 && end - p >= 2) {
                uint32_t lo = little ? (p[0] | (p[1] << 8)) : ((p[0] << 8) | p[1]);
                if (lo >= 0xDC00 && lo < 0xE000) {
                    p += 2;
                    u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                }
            }
            format::appendUtf8(out, u);
        }
        if (end - p == 1) ++p;
        return out;
    }
    while (p < end) {
        uint8_t b = *p++;
        if (b == 0) break;
        if (enc == 3) out += static_cast<char>(b); // already UTF-8
        else format::appendUtf8(out, b);
    }
    return out;
}

uint32_t be32(const uint8_t* p) { return (p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
uint32_t syncsafe(const uint8_t* p) {
    return ((p[0] & 0x7F) << 21) | ((p[1] & 0x7F) << 14) | ((p[2] & 0x7F) << 7) | (p[3] & 0x7F);
}

const char* commonName(std::string_view id) {
    static const struct {
        const char* id;
        const char* name;
    } names[] = {{"TIT2", "songname"}, {"TPE1", "artist"}, {"TALB", "album"},
                 {"TRCK", "track"},    {"TYER", "year"},   {"TCON", "genre"},
                 {"COMM", "comment"}};
    for (auto& n : names)
        if (id == n.id) return n.name;
    return nullptr;
}

} // namespace

bool readId3(const std::vector<uint8_t>& file, std::vector<Id3Field>& out) {
    if (file.size() < 10 || file[0] != 'I' || file[1] != 'D' || file[2] != '3') return false;
    const int major = file[3];
    if (major < 3 || major > 4) return true; // a tag, in a form not read here
    const size_t tagSize = syncsafe(&file[6]);
    const uint8_t* p = file.data() + 10;
    const uint8_t* end = file.data() + std::min(file.size(), tagSize + 10);
    if (file[5] & 0x40 && end - p >= 4) { // extended header
        uint32_t n = major == 4 ? syncsafe(p) : be32(p) + 4;
        if (n > static_cast<uint32_t>(end - p)) return true;
        p += n;
    }
    // Fields keep the place they were first given (the common name just before the frame's
    // id); a later frame of the same id updates it there.
    auto put = [&](const std::string& name, const std::string& value,
                   const std::vector<std::string>& list) {
        for (auto& f : out)
            if (f.name == name) {
                f.value = value;
                f.list = list;
                return;
            }
        out.push_back({name, value, list});
    };
    std::vector<std::string> comments;
    while (end - p >= 10 && p[0] != 0) {
        std::string id(reinterpret_cast<const char*>(p), 4);
        uint32_t size = major == 4 ? syncsafe(p + 4) : be32(p + 4);
        p += 10;
        if (size > static_cast<uint32_t>(end - p)) break;
        const uint8_t* f = p;
        const uint8_t* fend = p + size;
        p = fend;
        if (size < 1) continue;
        uint8_t enc = *f++;
        if (id == "COMM") {
            if (fend - f < 3) continue;
            f += 3; // language
            readString(f, fend, enc); // short description
            comments.push_back(readString(f, fend, enc));
            put("comment", comments.back(), {});
            put("COMM", comments.front(), comments.size() > 1 ? comments : std::vector<std::string>{});
        } else if (id[0] == 'T' && id != "TXXX") {
            std::string value = readString(f, fend, enc);
            if (const char* n = commonName(id)) put(n, value, {});
            put(id, value, {});
        }
    }
    return true;
}

} // namespace yx::avm1
