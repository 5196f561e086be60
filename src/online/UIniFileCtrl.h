#pragma once

#include <QDateTime>
#include <QString>

// The settings file FLINFO.INI: section "DLL", key "UPDATEDATETIME", the date of the last
// library update by the background check. The object holds only the file's path; every
// operation reads or writes the file, so it can be used from any thread.
//
// The file is edited line by line as bytes: lines this class does not own (other sections,
// comments, even garbage) are written back unchanged, and the new file replaces the old one
// in a single rename, so a failed or interrupted write leaves the old file intact. The file is
// always a regular file in its folder: a symbolic link in its place is replaced, never followed.
class TIniFileCtrl {
public:
    explicit TIniFileCtrl(QString fileName);

    const QString& FileName() const { return fileName_; }

    // Section and key names compare without case; values are trimmed.
    QString ReadString(const QString& section, const QString& key,
                       const QString& defaultValue) const;
    bool WriteString(const QString& section, const QString& key, const QString& value);

    // Writes the date (time of day dropped) as yyyy-MM-dd.
    bool WriteUpdateDate(const QDateTime& when);
    // On the first run (no file yet) writes today's date first. Reads yyyy-MM-dd, then the
    // system's short date format; an unreadable date gives 2010-01-01.
    QDateTime ReadUpdateDate();

    static constexpr const char* kSection = "DLL";
    static constexpr const char* kKey = "UPDATEDATETIME";
    static constexpr const char* kDefaultDate = "2010-01-01";

private:
    QString fileName_;
};

// The settings object for program folder + "FLINFO.INI" (the writable folder's copy).
TIniFileCtrl GetIniFileCtrl();

namespace yx::online {

// Parses a stored date text: yyyy-MM-dd, else the system's short date format; invalid when
// neither fits.
QDateTime ParseStoredDate(const QString& text);

} // namespace yx::online
