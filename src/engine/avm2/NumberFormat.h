#pragma once
// Number to text as Flash Player prints it, and text to Number as ActionScript reads it.

#include <string>
#include <string_view>

namespace yx::avm2 {

// Shortest digits that read back to the same double; plain notation for exponents
// -7 < e < 21, otherwise "1.5e+21" / "1e-7".
std::string numberToString(double d);
// In another radix (2..36), as Number.prototype.toString(radix).
std::string numberToRadix(double d, int radix);
// ECMAScript string-to-number: surrounding white space, decimal with exponent, "0x" hex,
// "Infinity" with a sign; anything else is NaN. Empty text is 0.
double stringToNumber(std::u16string_view s);
bool isJsWhite(char16_t c);

} // namespace yx::avm2
