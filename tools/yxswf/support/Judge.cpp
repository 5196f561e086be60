#include "support/Judge.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <vector>

namespace yxswf {

namespace {

std::vector<std::string> splitLines(const std::string& s) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < s.size()) {
        size_t nl = s.find('\n', start);
        if (nl == std::string::npos) nl = s.size();
        lines.push_back(s.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

// A whole string that reads as a floating-point number ("1.5", "-3e4", "NaN", "inf").
bool parseNumber(const std::string& s, double& out) {
    if (s.empty() || std::isspace(static_cast<unsigned char>(s.front())) ||
        std::isspace(static_cast<unsigned char>(s.back())))
        return false;
    if (s.size() > 1 && (s[0] == '0' || ((s[0] == '-' || s[0] == '+') && s[1] == '0')) &&
        s.find_first_of("xX") != std::string::npos)
        return false; // no hexadecimal
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == '\0';
}

struct Tolerance {
    double epsilon = DBL_EPSILON;
    double maxRelative = DBL_EPSILON;
    bool close(double a, double b) const {
        if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
        if (a == b) return true;
        double d = std::fabs(a - b);
        return d <= epsilon || d <= maxRelative * std::max(std::fabs(a), std::fabs(b));
    }
};

bool linesMatch(const std::string& a, const std::string& e, const TomlValue& approx,
                const Tolerance& tol) {
    if (approx.flag("bare_numbers", false)) {
        double x, y;
        if (parseNumber(a, x) && parseNumber(e, y)) return tol.close(x, y);
    }
    if (const TomlValue* patterns = approx.get("number_patterns");
        patterns && patterns->type == TomlValue::Type::Array) {
        for (const TomlValue& p : patterns->array) {
            if (!p.isString()) continue;
            std::regex re;
            try {
                re = std::regex(p.string);
            } catch (const std::regex_error&) {
                continue;
            }
            if (!std::regex_search(a, re) || !std::regex_search(e, re)) continue;
            std::vector<std::smatch> ma, me;
            for (auto it = std::sregex_iterator(a.begin(), a.end(), re); it != std::sregex_iterator(); ++it)
                ma.push_back(*it);
            for (auto it = std::sregex_iterator(e.begin(), e.end(), re); it != std::sregex_iterator(); ++it)
                me.push_back(*it);
            if (ma.size() != me.size()) return false;
            for (size_t i = 0; i < ma.size(); ++i) {
                if (ma[i].size() != me[i].size()) return false;
                for (size_t g = 1; g < ma[i].size(); ++g) {
                    double x, y;
                    std::string sa = ma[i][g].str(), se = me[i][g].str();
                    if (!parseNumber(sa, x) || !parseNumber(se, y)) {
                        if (sa != se) return false;
                    } else if (!tol.close(x, y)) {
                        return false;
                    }
                }
            }
            return std::regex_replace(a, re, "") == std::regex_replace(e, re, "");
        }
    }
    return a == e;
}

} // namespace

bool traceMatches(std::string actual, std::string expected, const TomlValue* approx,
                  std::string& reason) {
    std::erase(actual, '\0');
    for (size_t p; (p = expected.find("\r\n")) != std::string::npos;) expected.erase(p, 1);
    auto firstDifference = [&](const std::vector<std::string>& a, const std::vector<std::string>& e,
                               auto&& same) {
        for (size_t i = 0; i < std::max(a.size(), e.size()); ++i) {
            if (i >= a.size() || i >= e.size() || !same(a[i], e[i])) {
                reason = "trace line " + std::to_string(i + 1) + ": expected \"" +
                         (i < e.size() ? e[i] : "<end>") + "\", got \"" +
                         (i < a.size() ? a[i] : "<end>") + "\"";
                return;
            }
        }
    };
    if (!approx) {
        if (actual == expected) return true;
        auto la = splitLines(actual), le = splitLines(expected);
        firstDifference(la, le, [](const std::string& x, const std::string& y) { return x == y; });
        if (reason.empty()) reason = "trace differs in line endings";
        return false;
    }
    auto la = splitLines(actual), le = splitLines(expected);
    Tolerance tol;
    tol.epsilon = approx->num("epsilon", DBL_EPSILON);
    tol.maxRelative = approx->num("max_relative", DBL_EPSILON);
    if (la.size() != le.size()) {
        reason = "trace has " + std::to_string(la.size()) + " lines, expected " + std::to_string(le.size());
        firstDifference(la, le, [&](const std::string& x, const std::string& y) {
            return linesMatch(x, y, *approx, tol);
        });
        return false;
    }
    for (size_t i = 0; i < la.size(); ++i) {
        if (!linesMatch(la[i], le[i], *approx, tol)) {
            reason = "trace line " + std::to_string(i + 1) + ": expected \"" + le[i] +
                     "\", got \"" + la[i] + "\"";
            return false;
        }
    }
    return true;
}

bool imageMatches(const QImage& actualIn, const QImage& expectedIn, const ImageCheck& check,
                  std::string& reason) {
    if (actualIn.size() != expectedIn.size()) {
        reason = "image size " + std::to_string(actualIn.width()) + "x" +
                 std::to_string(actualIn.height()) + ", expected " +
                 std::to_string(expectedIn.width()) + "x" + std::to_string(expectedIn.height());
        return false;
    }
    const QImage a = actualIn.convertToFormat(QImage::Format_RGBA8888);
    const QImage e = expectedIn.convertToFormat(QImage::Format_RGBA8888);
    long outliers = 0;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* pa = a.constScanLine(y);
        const uchar* pe = e.constScanLine(y);
        for (int i = 0; i < a.width() * 4; ++i) {
            int d = std::abs(int(pa[i]) - int(pe[i]));
            if (d > check.tolerance) {
                ++outliers;
                worst = std::max(worst, d);
            }
        }
    }
    if (outliers <= check.maxOutliers) return true;
    reason = std::to_string(outliers) + " channel outliers over tolerance " +
             std::to_string(check.tolerance) + " (allowed " + std::to_string(check.maxOutliers) +
             ", worst difference " + std::to_string(worst) + ")";
    return false;
}

} // namespace yxswf
