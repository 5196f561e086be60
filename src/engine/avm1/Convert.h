#pragma once
// Conversions that need no running script: number <-> text as Flash Player formats
// and parses them, and UTF-8 helpers for string built-ins.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace yx::avm1 {

// 15 significant digits; exponent form below 1e-5 and from 1e15 ("1e+21", "1.5e-7").
std::string numberToString(double d);
// Integer digits in another radix (2..36), as Number.prototype.toString(radix) prints.
std::string numberToRadix(double d, int radix);
// String to number as the ToNumber rule of the given SWF version reads it.
double stringToNumber(std::string_view s, int swfVersion);
// parseInt/parseFloat rules.
double parseIntString(std::string_view s, int radix, bool radixGiven, int swfVersion);
double parseFloatString(std::string_view s);
int32_t doubleToInt32(double d);
// Truncates toward zero, NaN to 0, saturating at the int range (frame numbers etc.).
int clampToInt(double d);
bool isArrayIndex(std::string_view s, uint32_t& index);
// A property name that counts as an array element: an optional minus sign and digits,
// read as a wrapped 32-bit integer.
bool arrayElementIndex(std::string_view s, int32_t& index);
std::string indexToString(uint32_t i);

// Strings are UTF-8 inside; script-visible positions count UTF-16 units.
std::u16string toUtf16(std::string_view s);
std::string toUtf8(std::u16string_view s);
// A string read from a movie's bytecode, as UTF-8: SWF 5 and older movies wrote the author's
// code page, read with the user's (plain ASCII passes through untouched).
std::string movieText(std::string raw, int swfVersion);
bool isAscii(std::string_view s);
size_t utf16Length(std::string_view s);
std::string codeUnitToUtf8(uint32_t cu);
// Lower-case form of a UTF-16 unit for name matching (ASCII, Latin-1, Latin
// Extended-A, Greek, Cyrillic, fullwidth Latin).
char16_t foldUnit(char16_t c);
// Orders strings by code point (surrogate pairs count as the character they encode).
int compareByCodePoint(std::string_view a, std::string_view b);

} // namespace yx::avm1
