#pragma once
// Flash Player's error messages by number.

#include <initializer_list>
#include <string>
#include <string_view>

namespace yx::avm2 {

// The message template of error `id`, or null when the machine does not know it.
const char* errorMessageTemplate(int id);
// "Error #id: message" with %1.. replaced by `args`.
std::string formatErrorMessage(int id, std::initializer_list<std::string_view> args = {});

} // namespace yx::avm2
