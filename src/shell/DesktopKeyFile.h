#pragma once
// Editing of freedesktop key files (desktop entries, mimeapps.list) that keeps every line it
// is not asked to change byte for byte, comments, unknown groups and malformed lines
// included, so that editing one key never loses what others keep in the same file.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace yx::shell {

class DesktopKeyFile {
public:
    explicit DesktopKeyFile(const QByteArray& content = {});

    // The value of `key` in `group` with the string escapes undone; when the key is there
    // more than once, the last one counts, as for the readers of these files.
    std::optional<QString> value(const QString& group, const QString& key) const;
    // Sets `key` in `group` (escaped as a string value): the first line of the key takes
    // the new value and its repetitions go; a missing key is added at the end of the group's
    // first block, a missing group at the end of the file.
    void setValue(const QString& group, const QString& key, const QString& value);
    // The same on the value as it stands in the file, for lists whose pieces are kept as
    // they are.
    std::optional<QByteArray> rawValue(const QString& group, const QString& key) const;
    void setRawValue(const QString& group, const QString& key, const QByteArray& raw);

    QByteArray toBytes() const;

private:
    struct Line {
        QByteArray text;   // without its line end
        bool crlf = false; // ended in "\r\n"
    };
    QList<Line> FLines;
    bool FFinalNewline = true;
};

// String escapes of key files: "\s", "\n", "\t", "\r" and "\\".
QString escapeKeyValue(const QString& value);
QString unescapeKeyValue(const QString& raw);

enum class FileRead { Missing, Read, Unreadable };
// Reads `path` whole into `content`; `error` says why when the file is there but unreadable.
FileRead readWholeFile(const QString& path, QByteArray& content, QString& error);
// Replaces `path` with `content` in one step (a temporary file renamed over it), so that a
// failed or interrupted write leaves the old file as it was. Empty on success, else why not.
QString writeWholeFile(const QString& path, const QByteArray& content);

} // namespace yx::shell
