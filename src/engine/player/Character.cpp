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
    return const_cast<Library*>(this)->get(id);
}

Character* Library::get(uint16_t id) {
    auto it = chars_.find(id);
    if (it != chars_.end()) return it->second.get();
    auto imp = imports_.find(id);
    return imp == imports_.end() ? nullptr : imp->second.first;
}

void Library::addImport(uint16_t id, Character* character, std::shared_ptr<Movie> from) {
    if (character && !chars_.count(id)) imports_.try_emplace(id, character, std::move(from));
}

std::shared_ptr<Movie> Library::importedFrom(const Character* character) const {
    for (const auto& [id, entry] : imports_)
        if (entry.first == character) return entry.second;
    return nullptr;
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
