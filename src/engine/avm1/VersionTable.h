#pragma once
// The SWF version from which each built-in member added after Flash 5 is visible.

#include "engine/avm1/Vm.h"

#include <string>
#include <string_view>
#include <vector>

namespace yx::avm1 {

struct VersionRule {
    const char* owner; // dotted path from _global ("MovieClip.prototype"), or "_global"
    const char* names; // comma-separated member names
    int since;         // first SWF version that sees them
};

const std::vector<VersionRule>& versionRules();
// The object a rule's owner path names, read without version checks (nullptr: none).
Object* resolveOwner(Vm& vm, std::string_view path);
// The attribute bit that hides a member from movies older than `since` (0: none).
uint32_t versionMark(int since);
// Marks every member the table names; returns the owner.member names not found, so an
// entry that names nothing is caught rather than silently ignored.
std::vector<std::string> applyVersionTable(Vm& vm);

} // namespace yx::avm1
