#include "engine/avm2/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace yx::avm2 {

std::string numberToString(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d < 0 ? "-Infinity" : "Infinity";
    if (d == 0) return "0";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    // sci: [-]D[.DDD]e[+-]XX
    bool neg = sci[0] == '-';
    if (neg) sci.erase(0, 1);
    size_t e = sci.find('e');
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (sci[i] != '.') digits += sci[i];
    int exp = std::atoi(sci.c_str() + e + 1);
    int k = int(digits.size());
    int n = exp + 1; // position of the decimal point
    std::string out = neg ? "-" : "";
    if (k <= n && n <= 21) {
        out += digits;
        out.append(size_t(n - k), '0');
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, size_t(n));
        out += '.';
        out += digits.substr(size_t(n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(size_t(-n), '0');
        out += digits;
    } else {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += n - 1 >= 0 ? '+' : '-';
        out += std::to_string(std::abs(n - 1));
    }
    return out;
}

std::string numberToRadix(double d, int radix) {
    if (radix == 10 || std::isnan(d) || std::isinf(d)) return numberToString(d);
    bool neg = d < 0;
    double v = std::fabs(d);
    double ip = std::floor(v);
    double fp = v - ip;
    std::string s;
    static const char* kDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
    if (ip == 0) s = "0";
    while (ip >= 1) {
        double q = std::floor(ip / radix);
        int r = int(ip - q * radix);
        s.insert(s.begin(), kDigits[r < 0 ? 0 : r]);
        ip = q;
    }
    if (fp > 0) {
        s += '.';
        for (int i = 0; i < 20 && fp > 0; ++i) {
            fp *= radix;
            int dgt = int(fp);
            s += kDigits[dgt];
            fp -= dgt;
        }
    }
    return neg ? "-" + s : s;
}

bool isJsWhite(char16_t c) {
    return c == 0x09 || c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x20 ||
           c == 0xA0 || c == 0x2028 || c == 0x2029 || c == 0xFEFF || (c >= 0x2000 && c <= 0x200B) ||
           c == 0x1680 || c == 0x3000 || c == 0x202F || c == 0x205F;
}

double stringToNumber(std::u16string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && isJsWhite(s[b])) ++b;
    while (e > b && isJsWhite(s[e - 1])) --e;
    if (b == e) return 0;
    std::string t;
    for (size_t i = b; i < e; ++i) {
        if (s[i] > 0x7F) return std::numeric_limits<double>::quiet_NaN();
        t += char(s[i]);
    }
    size_t p = 0;
    bool neg = false;
    if (t[0] == '+' || t[0] == '-') {
        neg = t[0] == '-';
        p = 1;
    }
    std::string_view body(t.data() + p, t.size() - p);
    if (body == "Infinity") return neg ? -INFINITY : INFINITY;
    if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
        double v = 0;
        for (size_t i = 2; i < body.size(); ++i) {
            char c = body[i];
            int dgt = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (dgt < 0) return std::numeric_limits<double>::quiet_NaN();
            v = v * 16 + dgt;
        }
        return neg ? -v : v;
    }
    // Decimal: digits [. digits] [e [+-] digits], at least one digit in the mantissa.
    size_t i = 0;
    bool mant = false;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') { ++i; mant = true; }
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9') { ++i; mant = true; }
    }
    if (!mant) return std::numeric_limits<double>::quiet_NaN();
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        size_t j = i + 1;
        if (j < body.size() && (body[j] == '+' || body[j] == '-')) ++j;
        size_t ds = j;
        while (j < body.size() && body[j] >= '0' && body[j] <= '9') ++j;
        if (j == ds) return std::numeric_limits<double>::quiet_NaN();
        i = j;
    }
    if (i != body.size()) return std::numeric_limits<double>::quiet_NaN();
    double v = std::strtod(std::string(body).c_str(), nullptr);
    return neg ? -v : v;
}

} // namespace yx::avm2
