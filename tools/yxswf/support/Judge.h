#pragma once
// Judging a conformance case's output: the trace text (exact, or line by line with numeric
// tolerance) and stage images (per-channel tolerance with a budget of outliers).

#include <string>

#include <QImage>

#include "support/Toml.h"

namespace yxswf {

// Output as collected (NUL characters are dropped) against the expected file's text
// (\r\n read as \n). `approx` is the case's approx table, or null for an exact match.
// On a mismatch `reason` names the first differing line.
bool traceMatches(std::string actual, std::string expected, const TomlValue* approx,
                  std::string& reason);

struct ImageCheck {
    int tolerance = 0;
    long maxOutliers = 0;
};

// Both converted to 8-bit RGBA; a channel differing by more than the tolerance is one
// outlier. Sizes must be equal.
bool imageMatches(const QImage& actual, const QImage& expected, const ImageCheck& check,
                  std::string& reason);

} // namespace yxswf
