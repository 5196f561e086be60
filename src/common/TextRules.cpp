/*
 * Character-level helpers for trimming, splitting paths, ASCII case mapping and the listing order
 * of names. None of them looks at the file system.
 */
#include "common/TextRules.h"

#include <algorithm>

namespace yx::text {

QString trim(const QString& s) {
    qsizetype begin = 0, end = s.size();
    while (begin < end && s.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && s.at(end - 1).unicode() <= 32)
        --end;
    return s.mid(begin, end - begin);
}

QString fileName(const QString& path) {
    // lastIndexOf gives -1 when there is no slash, so mid(0) returns the whole text.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString fileExt(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot followed by a slash belongs to a folder name, so "a.b/c" has no extension.
    if (dot < 0 || path.indexOf(QLatin1Char('/'), dot) >= 0) return {};
    return path.mid(dot);
}

namespace {
QString mapAscii(QString s, char16_t from, char16_t to, int delta) {
    for (QChar& c : s)
        if (c.unicode() >= from && c.unicode() <= to) c = QChar(char16_t(c.unicode() + delta));
    return s;
}
} // namespace

QString lowerAscii(const QString& s) {
    return mapAscii(s, u'A', u'Z', 'a' - 'A');
}
QString upperAscii(const QString& s) {
    return mapAscii(s, u'a', u'z', 'A' - 'a');
}

bool hasSwfExt(const QString& path) {
    return lowerAscii(fileExt(path)) == QLatin1String(".swf");
}

bool nameLess(const QString& a, const QString& b) {
    // toUpper here covers Unicode, unlike upperAscii. For a tie such as "a" against "A", the
    // ordinal compare puts "A" first.
    const int folded = QString::compare(a.toUpper(), b.toUpper(), Qt::CaseSensitive);
    if (folded != 0) return folded < 0;
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

void sortNames(QStringList& names) {
    std::sort(names.begin(), names.end(), nameLess);
}

} // namespace yx::text
