#pragma once
// Text rules shared by the program's parts: trimming, file names, extensions and the order
// in which folder entries are listed. Paths use "/" as their only separator; characters
// (not bytes) are the units.

#include <QString>
#include <QStringList>

namespace yx::text {

// Removes every character with a code up to 32 (blanks, control characters) from both ends.
QString trim(const QString& s);

// The part after the last "/"; the whole text when it holds none.
QString fileName(const QString& path);

// The part from the last "." that no "/" follows; empty when there is no such ".".
QString fileExt(const QString& path);

// Case changes of the ASCII letters only; every other character is kept as it is.
QString lowerAscii(const QString& s);
QString upperAscii(const QString& s);

// True when the lower-cased extension of `path` is ".swf".
bool hasSwfExt(const QString& path);

// Listing order of folder entries: names compared by their upper-cased characters, as a
// Windows file system returns them; names equal that way keep an ordinal order.
bool nameLess(const QString& a, const QString& b);
void sortNames(QStringList& names);

} // namespace yx::text
