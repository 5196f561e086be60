#include "online/UIniFileCtrl.h"

#include "online/ProgramFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>
#include <sys/stat.h>
#include <unistd.h>

using namespace yx::online;

namespace {

QList<QByteArray> splitLines(const QByteArray& bytes) {
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the file's final line break
    return lines;
}

QByteArray trimmed(const QByteArray& bytes) {
    qsizetype from = 0;
    qsizetype to = bytes.size();
    while (from < to && quint8(bytes[from]) <= 32)
        ++from;
    while (to > from && quint8(bytes[to - 1]) <= 32)
        --to;
    return bytes.mid(from, to - from);
}

bool sameName(const QByteArray& a, const QString& b) {
    return QString::fromUtf8(a).compare(b, Qt::CaseInsensitive) == 0;
}

// The section a line opens, if it is a section header.
bool sectionOf(const QByteArray& line, QByteArray* name) {
    const QByteArray t = trimmed(line);
    if (!t.startsWith('[')) return false;
    const qsizetype close = t.indexOf(']');
    if (close < 0) return false;
    *name = trimmed(t.mid(1, close - 1));
    return true;
}

bool keyOf(const QByteArray& line, QByteArray* key, QByteArray* value) {
    const qsizetype eq = line.indexOf('=');
    if (eq < 0) return false;
    *key = trimmed(line.left(eq));
    *value = trimmed(line.mid(eq + 1));
    return true;
}

enum class Load { Missing, Read, Unreadable };

// The settings are only ever a regular file of our own: a symbolic link (dangling or not) is
// not followed, it counts as no file and the next write replaces the link itself.
bool isLink(const QString& path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

Load readFile(const QString& path, QByteArray* bytes) {
    if (isLink(path)) return Load::Missing;
    QFileInfo info(path);
    if (!info.exists()) return Load::Missing;
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) return Load::Unreadable;
    *bytes = file.readAll();
    return file.error() == QFileDevice::NoError ? Load::Read : Load::Unreadable;
}

// Writes `lines` to a new file beside `path` and renames it over `path`. rename() replaces
// whatever the name is (a link included) in one step, and the temporary file is created
// exclusively, so nothing outside the folder is written and a failed write leaves the old
// file as it was. (QSaveFile would write through a link to its target.)
bool replaceFile(const QString& path, const QList<QByteArray>& lines) {
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open()) return false;
    bool ok = true;
    for (const QByteArray& line : lines)
        ok = ok && file.write(line) == line.size() && file.write("\n", 1) == 1;
    ok = ok && file.flush() && ::fsync(file.handle()) == 0;
    ok = ok && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                   QFileDevice::ReadGroup | QFileDevice::ReadOther);
    ok = ok && ::rename(QFile::encodeName(file.fileName()).constData(),
                        QFile::encodeName(path).constData()) == 0;
    // Renamed away, the temporary name is gone; otherwise it is removed with the object.
    if (ok) file.setAutoRemove(false);
    return ok;
}

} // namespace

TIniFileCtrl::TIniFileCtrl(QString fileName) : fileName_(std::move(fileName)) {}

QString TIniFileCtrl::ReadString(const QString& section, const QString& key,
                                 const QString& defaultValue) const {
    QByteArray bytes;
    if (readFile(fileName_, &bytes) != Load::Read) return defaultValue;
    bool inSection = false;
    for (const QByteArray& line : splitLines(bytes)) {
        QByteArray name, value;
        if (sectionOf(line, &name)) {
            inSection = sameName(name, section);
        } else if (inSection && keyOf(line, &name, &value) && sameName(name, key)) {
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front())
                value = value.mid(1, value.size() - 2);
            return QString::fromUtf8(value);
        }
    }
    return defaultValue;
}

bool TIniFileCtrl::WriteString(const QString& section, const QString& key, const QString& value) {
    QByteArray bytes;
    // A file that exists but cannot be read is left alone rather than replaced by one key.
    if (readFile(fileName_, &bytes) == Load::Unreadable) return false;
    const QByteArray newLine = key.toUtf8() + '=' + value.toUtf8();
    QList<QByteArray> lines = splitLines(bytes);

    qsizetype sectionEnd = -1; // index after the last line of the wanted section
    bool inSection = false;
    bool written = false;
    for (qsizetype i = 0; i < lines.size() && !written; ++i) {
        QByteArray name, old;
        if (sectionOf(lines[i], &name)) {
            inSection = sameName(name, section);
            if (inSection) sectionEnd = i + 1;
        } else if (inSection) {
            if (keyOf(lines[i], &name, &old) && sameName(name, key)) {
                const bool crlf = lines[i].endsWith('\r');
                lines[i] = crlf ? newLine + '\r' : newLine;
                written = true;
            } else if (!trimmed(lines[i]).isEmpty()) {
                sectionEnd = i + 1;
            }
        }
    }
    if (!written) {
        if (sectionEnd >= 0) {
            lines.insert(sectionEnd, newLine);
        } else {
            lines.append('[' + section.toUtf8() + ']');
            lines.append(newLine);
        }
    }

    return replaceFile(fileName_, lines);
}

bool TIniFileCtrl::WriteUpdateDate(const QDateTime& when) {
    return WriteString(QLatin1String(kSection), QLatin1String(kKey),
                       when.date().toString(QStringLiteral("yyyy-MM-dd")));
}

QDateTime TIniFileCtrl::ReadUpdateDate() {
    if (isLink(fileName_) || !QFileInfo::exists(fileName_))
        WriteUpdateDate(QDateTime::currentDateTime());
    const QString text =
        ReadString(QLatin1String(kSection), QLatin1String(kKey), QLatin1String(kDefaultDate));
    const QDateTime stored = ParseStoredDate(text);
    return stored.isValid() ? stored : ParseStoredDate(QLatin1String(kDefaultDate));
}

QDateTime yx::online::ParseStoredDate(const QString& text) {
    const QString t = text.trimmed();
    QDate date = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) date = QLocale::system().toDate(t, QLocale::ShortFormat);
    return date.isValid() ? date.startOfDay() : QDateTime();
}

TIniFileCtrl GetIniFileCtrl() {
    return TIniFileCtrl(ProgramFileForWrite(QStringLiteral("FLINFO.INI")));
}
