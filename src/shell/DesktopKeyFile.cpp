/*
 * Holds a key file as a list of lines, each with its text and whether it ended in CR LF, plus
 * whether the file ended in a newline, so toBytes gives back the input exactly until a value is
 * set. Lookups scan every line and track which group the last header opened. setRawValue edits,
 * removes or inserts single lines and leaves the others alone; value and setValue wrap the raw
 * forms with the string escapes. The free functions read a whole file and replace one in a single
 * committed step.
 */
#include "shell/DesktopKeyFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace yx::shell {

namespace {

// A header is a trimmed line that starts with "[" and ends with "]": "[Desktop Entry]" gives
// "Desktop Entry", and "[]" gives an empty name.
std::optional<QByteArray> groupName(const QByteArray& line) {
    const QByteArray t = line.trimmed();
    if (t.size() >= 2 && t.startsWith('[') && t.endsWith(']')) return t.mid(1, t.size() - 2);
    return std::nullopt;
}

// The key of an assignment line ("key = value"); none for comments, blanks and the rest.
std::optional<QByteArray> keyOf(const QByteArray& line) {
    const QByteArray t = line.trimmed();
    if (t.isEmpty() || t.startsWith('#') || t.startsWith('[')) return std::nullopt;
    const qsizetype eq = t.indexOf('=');
    // -1 means the line has no "=", and 0 means it starts with one; neither line has a key. "Name
    // = Foo" gives "Name", and "Name[de]=X" gives "Name[de]", so localised keys stay distinct.
    if (eq <= 0) return std::nullopt;
    return t.left(eq).trimmed();
}

// Called only on lines keyOf accepted, so an "=" is there, and the value starts after the first
// one: "Exec = a b " gives "a b ".
QByteArray rawValueOf(const QByteArray& line) {
    QByteArray v = line.mid(line.indexOf('=') + 1);
    // Blanks after "=" are not part of the value; blanks at its end are kept unless escaped.
    qsizetype start = 0;
    while (start < v.size() && (v[start] == ' ' || v[start] == '\t'))
        ++start;
    return v.mid(start);
}

} // namespace

// Empty content leaves no lines, with FFinalNewline true. "a\r\nb" gives two lines, the first
// marked crlf, and FFinalNewline false; "a\n" gives one line, not a trailing empty one.
DesktopKeyFile::DesktopKeyFile(const QByteArray& content) {
    if (content.isEmpty()) return;
    QList<QByteArray> parts = content.split('\n');
    FFinalNewline = content.endsWith('\n');
    if (FFinalNewline) parts.removeLast();
    for (QByteArray& part : parts) {
        Line line;
        line.crlf = part.endsWith('\r');
        if (line.crlf) part.chop(1);
        line.text = part;
        FLines.append(line);
    }
}

std::optional<QString> DesktopKeyFile::value(const QString& group, const QString& key) const {
    const std::optional<QByteArray> raw = rawValue(group, key);
    if (!raw) return std::nullopt;
    return unescapeKeyValue(QString::fromUtf8(*raw));
}

void DesktopKeyFile::setValue(const QString& group, const QString& key, const QString& value) {
    setRawValue(group, key, escapeKeyValue(value).toUtf8());
}

std::optional<QByteArray> DesktopKeyFile::rawValue(const QString& group, const QString& key) const {
    const QByteArray g = group.toUtf8(), k = key.toUtf8();
    std::optional<QByteArray> found;
    bool inGroup = false;
    // A repeated group header reopens the group, so keys in every block of it count, and the last
    // match anywhere wins.
    for (const Line& line : FLines) {
        if (auto name = groupName(line.text)) {
            inGroup = *name == g;
            continue;
        }
        if (inGroup && keyOf(line.text) == k) found = rawValueOf(line.text);
    }
    return found;
}

void DesktopKeyFile::setRawValue(const QString& group, const QString& key, const QByteArray& raw) {
    const QByteArray g = group.toUtf8(), k = key.toUtf8();
    const QByteArray text = k + '=' + raw;

    // The first line of the key takes the value; its repetitions go.
    bool inGroup = false;
    bool replaced = false;
    // removeAt(i--) steps back so the line that slid into place i is checked next; the replaced
    // line keeps its crlf flag.
    for (qsizetype i = 0; i < FLines.size(); ++i) {
        const QByteArray& t = FLines[i].text;
        if (auto name = groupName(t)) {
            inGroup = *name == g;
        } else if (inGroup && keyOf(t) == k) {
            if (replaced) {
                FLines.removeAt(i--);
            } else {
                FLines[i].text = text;
                replaced = true;
            }
        }
    }
    if (replaced) return;

    // A new key goes after the last non-blank line of the group's first block, so that
    // blank lines before the next group stay where they are.
    qsizetype header = -1;
    for (qsizetype i = 0; i < FLines.size() && header < 0; ++i)
        if (groupName(FLines[i].text) == g) header = i;
    if (header < 0) {
        // A blank line separates the new group from a non-blank last line; FFinalNewline makes the
        // old last line and the new key both end in a newline.
        if (!FLines.isEmpty() && !FLines.last().text.trimmed().isEmpty()) FLines.append(Line{});
        FLines.append(Line{'[' + g + ']'});
        FLines.append(Line{text});
        FFinalNewline = true;
        return;
    }
    qsizetype insertAt = header + 1;
    // Example: with lines "[A]", "x=1", "", "[B]", the header is 0 and insertAt becomes 2, so the
    // key lands before the blank line. The new line copies the line end of the line before it,
    // which keeps a CR LF file uniform.
    for (qsizetype i = header + 1; i < FLines.size() && !groupName(FLines[i].text); ++i)
        if (!FLines[i].text.trimmed().isEmpty()) insertAt = i + 1;
    if (insertAt == FLines.size()) FFinalNewline = true; // the old last line now needs its line end
    FLines.insert(insertAt, Line{text, insertAt > 0 && FLines[insertAt - 1].crlf});
}

// Every line but the last gets "\n"; the last gets one only if the input had it or an edit asked
// for it.
QByteArray DesktopKeyFile::toBytes() const {
    QByteArray out;
    for (qsizetype i = 0; i < FLines.size(); ++i) {
        out += FLines[i].text;
        if (FLines[i].crlf) out += '\r';
        if (i + 1 < FLines.size() || FFinalNewline) out += '\n';
    }
    return out;
}

// Only a first blank is escaped, so "  a" becomes "\s a". Trailing blanks stay literal, since
// rawValueOf keeps them. Characters other than the five handled here are copied.
QString escapeKeyValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case ' ':
            // A leading blank would be taken for padding after "=".
            out += i == 0 ? QLatin1String("\\s") : QLatin1String(" ");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString unescapeKeyValue(const QString& raw) {
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept. Two backslashes followed
        // by "s" give one backslash and an "s", not a blank.
        if (raw[i] != QLatin1Char('\\') || i + 1 == raw.size()) {
            out += raw[i];
            continue;
        }
        const QChar next = raw[++i];
        switch (next.unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case '\\':
            out += QLatin1Char('\\');
            break;
        default: // not an escape of strings: kept for the layer that reads it (lists, Exec)
            out += QLatin1Char('\\');
            out += next;
        }
    }
    return out;
}

// content is cleared first, so it is empty on every failure. error is set only for Unreadable; a
// missing file leaves it as passed in. The device error is checked after readAll, because readAll
// itself reports none.
FileRead readWholeFile(const QString& path, QByteArray& content, QString& error) {
    content.clear();
    const QFileInfo info(path);
    if (!info.exists()) return FileRead::Missing;
    QFile f(path);
    if (info.isDir() || !f.open(QIODevice::ReadOnly)) {
        error = info.isDir() ? QStringLiteral("%1 is a folder").arg(path)
                             : QStringLiteral("%1: %2").arg(path, f.errorString());
        return FileRead::Unreadable;
    }
    content = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        error = QStringLiteral("%1: %2").arg(path, f.errorString());
        return FileRead::Unreadable;
    }
    return FileRead::Read;
}

// A short write cancels the save, so the target is never replaced by only part of content; the
// error text is kept from before cancelling.
QString writeWholeFile(const QString& path, const QByteArray& content) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return QStringLiteral("%1: %2").arg(path, f.errorString());
    if (f.write(content) != content.size()) {
        const QString why = f.errorString();
        f.cancelWriting();
        return QStringLiteral("%1: %2").arg(path, why);
    }
    if (!f.commit()) return QStringLiteral("%1: %2").arg(path, f.errorString());
    return {};
}

} // namespace yx::shell
