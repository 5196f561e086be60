#include "engine/player/Character.h"

namespace yx::player {

namespace {
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}
} // namespace

bool Library::add(std::unique_ptr<Character> character) {
    uint16_t id = character->id;
    return chars_.try_emplace(id, std::move(character)).second;
}

const Character* Library::get(uint16_t id) const {
    auto it = chars_.find(id);
    return it == chars_.end() ? nullptr : it->second.get();
}

Character* Library::get(uint16_t id) {
    auto it = chars_.find(id);
    return it == chars_.end() ? nullptr : it->second.get();
}

void Library::addExport(std::string name, uint16_t id) {
    for (auto& e : exports_)
        if (equalsNoCase(e.first, name)) return; // first export of a name wins
    exports_.emplace_back(std::move(name), id);
}

const Character* Library::byExportName(std::string_view name) const {
    for (const auto& e : exports_)
        if (equalsNoCase(e.first, name)) return get(e.second);
    return nullptr;
}

std::string_view Library::exportName(uint16_t id) const {
    for (const auto& e : exports_)
        if (e.second == id) return e.first;
    return {};
}

} // namespace yx::player
