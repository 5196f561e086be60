// SWF 4 string actions (and StringGreater of SWF 6). Positions count UTF-16 units.
#include "engine/avm1/Convert.h"
#include "engine/avm1/Interpreter.h"

namespace yx::avm1 {

namespace {

void opStringEquals(Exec& x, const uint8_t*, size_t) {
    Value b = x.pop(), a = x.pop();
    std::string sb = x.vm.toString(b);
    std::string sa = x.vm.toString(a);
    x.pushBool(sa == sb);
}

void opStringLess(Exec& x, const uint8_t*, size_t) {
    Value b = x.pop(), a = x.pop();
    std::string sb = x.vm.toString(b);
    std::string sa = x.vm.toString(a);
    x.pushBool(compareByCodePoint(sa, sb) < 0);
}

void opStringGreater(Exec& x, const uint8_t*, size_t) {
    Value b = x.pop(), a = x.pop();
    std::string sb = x.vm.toString(b);
    std::string sa = x.vm.toString(a);
    x.pushBool(compareByCodePoint(sa, sb) > 0);
}

void opStringLength(Exec& x, const uint8_t*, size_t) {
    x.push(static_cast<double>(utf16Length(x.popString())));
}

void opStringAdd(Exec& x, const uint8_t*, size_t) {
    Value b = x.pop(), a = x.pop();
    std::string sb = x.vm.toString(b);
    std::string sa = x.vm.toString(a);
    x.vm.checkStringSize(uint64_t(sa.size()) + sb.size());
    x.push(sa + sb);
}

void opStringExtract(Exec& x, const uint8_t*, size_t) {
    Value count = x.pop(), index = x.pop(), str = x.pop();
    int64_t n = x.vm.toInt32(count);
    int64_t i = x.vm.toInt32(index);
    std::u16string s = toUtf16(x.vm.toString(str));
    i -= 1; // 1-based
    if (i < 0) i = 0;
    if (static_cast<size_t>(i) >= s.size()) {
        x.push("");
        return;
    }
    size_t len = n < 0 ? s.size() - static_cast<size_t>(i)
                       : std::min<size_t>(static_cast<size_t>(n), s.size() - static_cast<size_t>(i));
    x.push(toUtf8(s.substr(i, len)));
}

void opCharToAscii(Exec& x, const uint8_t*, size_t) {
    std::u16string s = toUtf16(x.popString());
    if (s.empty()) {
        x.push(0.0);
        return;
    }
    // Characters beyond the 16-bit range read as the replacement character.
    const char16_t c = s[0];
    x.push(static_cast<double>(c >= 0xD800 && c < 0xE000 ? 0xFFFD : c));
}

void opAsciiToChar(Exec& x, const uint8_t*, size_t) {
    uint32_t c = static_cast<uint32_t>(x.vm.toInt32(x.pop())) & 0xFFFF;
    x.push(c == 0 ? std::string() : codeUnitToUtf8(c));
}

} // namespace

void registerStringOps(OpTable& t) {
    t.set(0x13, opStringEquals);
    t.set(0x14, opStringLength);
    t.set(0x15, opStringExtract);
    t.set(0x21, opStringAdd);
    t.set(0x29, opStringLess);
    t.set(0x31, opStringLength);  // MBStringLength
    t.set(0x32, opCharToAscii);
    t.set(0x33, opAsciiToChar);
    t.set(0x35, opStringExtract); // MBStringExtract
    t.set(0x36, opCharToAscii);   // MBCharToAscii
    t.set(0x37, opAsciiToChar);   // MBAsciiToChar
    t.set(0x68, opStringGreater);
}

} // namespace yx::avm1
