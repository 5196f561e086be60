/*
 * Brings one extension's file association on an XDG desktop into line with a four-key model, and
 * turns command lines and drops into playlist plans. RegisterFileType checks the extension and
 * folders, then walks the list from WantedAssociation in order, reading each key through an
 * Association, skipping equal values and writing the rest, stopping at the first error. Key 0
 * lives in the Default Applications group of mimeapps.list; keys 1 to 3 are Name, Icon and Exec of
 * the class's own desktop entry. The playlist and drop helpers work on strings and URLs alone and
 * touch no files.
 */
#include "shell/ShellIntegration.h"

#include "common/TextRules.h"
#include "shell/DesktopKeyFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QMimeData>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <optional>

namespace yx::shell {

namespace {

const QString kMissing = QStringLiteral("-F");
const QString kEntryGroup = QStringLiteral("Desktop Entry");
const QString kDefaultsGroup = QStringLiteral("Default Applications");
const QString kClassCaption = QStringLiteral("关联flash文件");

// ".swf" in any ASCII case gets two fixed types; any other extension is looked up by a dummy file
// name, e.g. ".png" as "x.png". An empty result leaves the default key reading "-F" and writing
// nothing to mimeapps.list.
QStringList mimeTypesOf(const QString& ext) {
    if (yx::text::lowerAscii(ext) == QLatin1String(".swf"))
        return {QStringLiteral("application/vnd.adobe.flash.movie"),
                QStringLiteral("application/x-shockwave-flash")};
    QStringList names;
    for (const QMimeType& type : QMimeDatabase().mimeTypesForFileName(QLatin1Char('x') + ext))
        names << type.name();
    return names;
}

// A path as one argument of a desktop entry's Exec line: quoted when it holds a character
// the line reserves, and "%" doubled so that it is no field code.
QString execArgument(const QString& path) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // One reserved character anywhere is enough to quote the whole path, e.g. "/opt/my app/yx"
    // becomes "\"/opt/my app/yx\"".
    bool quote = false;
    for (QChar c : path)
        quote = quote || reserved.contains(c);
    QString arg;
    if (quote) {
        arg = QLatin1Char('"');
        for (QChar c : path) {
            // Inside double quotes only these four characters still need a backslash.
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\'))
                arg += QLatin1Char('\\');
            arg += c;
        }
        arg += QLatin1Char('"');
    } else {
        arg = path;
    }
    // Doubled after quoting, so a quoted path's "%" is doubled too, e.g. "/a%b" becomes "/a%%b".
    arg.replace(QLatin1String("%"), QLatin1String("%%"));
    return arg;
}

// Splits a ";" list, trims each piece and drops blank ones, e.g. "a.desktop; ;b.desktop;" gives
// "a.desktop" and "b.desktop".
QList<QByteArray> listPieces(const QByteArray& raw) {
    QList<QByteArray> pieces;
    for (const QByteArray& piece : raw.split(';'))
        if (!piece.trimmed().isEmpty()) pieces << piece.trimmed();
    return pieces;
}

// Reads and writes the four model keys of one extension by index, 0 to 3 in WantedAssociation's
// order. For ".swf" the class is "swf_auto_file" and the entry is
// <dataHome>/applications/swf_auto_file.desktop.
class Association {
public:
    Association(const QString& ext, const AssociationTarget& target)
        : FExt(ext), FClass(ext.mid(1) + QStringLiteral("_auto_file")), FTypes(mimeTypesOf(ext)),
          FAppsDir(QDir(target.dataHome).filePath(QStringLiteral("applications"))),
          FEntryPath(QDir(FAppsDir).filePath(FClass + QStringLiteral(".desktop"))),
          FConfigDir(target.configHome),
          FMimeAppsPath(QDir(target.configHome).filePath(QStringLiteral("mimeapps.list"))) {}

    // The value of key `index`, "-F" when it is missing; nothing (with `error`) when it
    // cannot be read safely.
    std::optional<QString> read(int index, QString& error) const {
        if (index == 0) return readDefault(error);
        static const char* const keys[] = {nullptr, "Name", "Icon", "Exec"};
        QByteArray content;
        QString ignored;
        // The entry is the program's own file: one that cannot be read is written anew.
        if (readWholeFile(FEntryPath, content, ignored) != FileRead::Read) return kMissing;
        const DesktopKeyFile entry(content);
        // An incomplete entry reports its Name as missing, so the first entry key is always
        // rewritten and writeEntry completes the entry before Icon and Exec are compared.
        if (index == 1 && !entryIsComplete(entry)) return kMissing;
        return entry.value(kEntryGroup, QLatin1String(keys[index])).value_or(kMissing);
    }

    // Writes key `index`; empty on success, else the error.
    QString write(int index, const QString& key, const QString& value) const {
        return index == 0 ? writeDefault(key, value) : writeEntry(index, key, value);
    }

private:
    std::optional<QString> readDefault(QString& error) const {
        QByteArray content;
        // A missing mimeapps.list reads as "-F" and gets written; only one that exists but cannot
        // be read stops the run.
        switch (readWholeFile(FMimeAppsPath, content, error)) {
        case FileRead::Missing:
            return kMissing;
        case FileRead::Unreadable:
            error = QStringLiteral("Failed to read key %1: %2").arg(FExt, error);
            return std::nullopt;
        case FileRead::Read:
            break;
        }
        // The class both types name first, if they agree on one.
        const DesktopKeyFile file(content);
        std::optional<QString> agreed;
        for (const QString& type : FTypes) {
            const QList<QByteArray> ids =
                listPieces(file.rawValue(kDefaultsGroup, type).value_or(QByteArray()));
            const QString first = ids.isEmpty() ? QString() : QString::fromUtf8(ids.front());
            // Each type's first id must end in ".desktop" and equal the others', e.g. both listing
            // "swf_auto_file.desktop" first gives "swf_auto_file" once chopped(8) drops the
            // suffix.
            if (!first.endsWith(QLatin1String(".desktop")) || (agreed && *agreed != first))
                return kMissing;
            agreed = first;
        }
        return agreed ? agreed->chopped(8) : kMissing;
    }

    QString writeDefault(const QString& key, const QString& value) const {
        if (!QDir().mkpath(FConfigDir))
            return QStringLiteral("Failed to create key %1: cannot create the folder %2")
                .arg(key, FConfigDir);
        QByteArray content;
        QString error;
        // A missing file leaves the content empty and starts a new list; an unreadable one stops
        // before anything is written over it.
        if (readWholeFile(FMimeAppsPath, content, error) == FileRead::Unreadable)
            return QStringLiteral("Failed to set data for '%1': %2").arg(key, error);
        DesktopKeyFile file(content);
        const QByteArray id = (value + QStringLiteral(".desktop")).toUtf8();
        for (const QString& type : FTypes) {
            // Ours first; the applications chosen before stay behind it in their order.
            QList<QByteArray> ids =
                listPieces(file.rawValue(kDefaultsGroup, type).value_or(QByteArray()));
            // Removing first keeps the id from appearing twice, e.g.
            // "other.desktop;swf_auto_file.desktop;" becomes
            // "swf_auto_file.desktop;other.desktop;".
            ids.removeAll(id);
            ids.prepend(id);
            file.setRawValue(kDefaultsGroup, type, ids.join(';') + ';');
        }
        if (QString e = writeWholeFile(FMimeAppsPath, file.toBytes()); !e.isEmpty())
            return QStringLiteral("Failed to set data for '%1': %2").arg(key, e);
        return {};
    }

    QString writeEntry(int index, const QString& key, const QString& value) const {
        if (!QDir().mkpath(FAppsDir))
            return QStringLiteral("Failed to create key %1: cannot create the folder %2")
                .arg(key, FAppsDir);
        QByteArray content;
        QString ignored;
        // Missing and unreadable alike start from empty content, since the entry belongs to the
        // program.
        if (readWholeFile(FEntryPath, content, ignored) != FileRead::Read) content.clear();
        DesktopKeyFile entry(content);
        // Only an incomplete entry gets Type, MimeType and NoDisplay; a complete one keeps
        // whatever other keys it has.
        if (!entryIsComplete(entry)) {
            entry.setValue(kEntryGroup, QStringLiteral("Type"), QStringLiteral("Application"));
            entry.setRawValue(kEntryGroup, QStringLiteral("MimeType"),
                              (FTypes.join(QLatin1Char(';')) + QLatin1Char(';')).toUtf8());
            // An association, not an application of its own in the menus.
            entry.setValue(kEntryGroup, QStringLiteral("NoDisplay"), QStringLiteral("true"));
        }
        static const char* const keys[] = {nullptr, "Name", "Icon", "Exec"};
        entry.setValue(kEntryGroup, QLatin1String(keys[index]), value);
        if (QString e = writeWholeFile(FEntryPath, entry.toBytes()); !e.isEmpty())
            return QStringLiteral("Failed to set data for '%1': %2").arg(key, e);
        return {};
    }

    // An application entry that offers itself for every type of the extension.
    bool entryIsComplete(const DesktopKeyFile& entry) const {
        // Type must be exactly "Application", and every type of the extension must be listed;
        // extra listed types do no harm.
        if (entry.value(kEntryGroup, QStringLiteral("Type")) != QLatin1String("Application"))
            return false;
        const QList<QByteArray> listed = listPieces(
            entry.rawValue(kEntryGroup, QStringLiteral("MimeType")).value_or(QByteArray()));
        for (const QString& type : FTypes)
            if (!listed.contains(type.toUtf8())) return false;
        return true;
    }

    QString FExt;
    QString FClass;
    QStringList FTypes;
    QString FAppsDir;
    QString FEntryPath;
    QString FConfigDir;
    QString FMimeAppsPath;
};

} // namespace

// writableLocation gives an empty string when a folder cannot be determined, which
// RegisterFileType refuses.
AssociationTarget CurrentAssociationTarget() {
    AssociationTarget t;
    t.exePath = QCoreApplication::applicationFilePath();
    t.iconPath =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("yingxia.png"));
    t.dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    t.configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return t;
}

QList<AssociationKey> WantedAssociation(const QString& ext, const AssociationTarget& target) {
    // Derived the same way as Association's class name, so that the wanted values match what read
    // returns.
    const QString cls = ext.mid(1) + QStringLiteral("_auto_file");
    return {
        {ext, cls},
        {cls, kClassCaption},
        {cls + QStringLiteral("\\DefaultIcon"), target.iconPath},
        {cls + QStringLiteral("\\shell\\open\\command"),
         execArgument(target.exePath) + QStringLiteral(" %f")},
    };
}

RegisterResult RegisterFileType(const QString& ext, const AssociationTarget& target) {
    RegisterResult result;
    // Refuses "", "." and any name without a leading dot.
    if (ext.size() < 2 || !ext.startsWith(QLatin1Char('.'))) {
        result.error = QStringLiteral("Not an extension: '%1'").arg(ext);
        return result;
    }
    if (target.dataHome.isEmpty() || target.configHome.isEmpty()) {
        result.error = QStringLiteral("No folder for the file association");
        return result;
    }
    const Association association(ext, target);
    const QList<AssociationKey> wanted = WantedAssociation(ext, target);
    for (int i = 0; i < wanted.size(); ++i) {
        // read fills result.error itself when it fails, so the result can be returned as it is.
        const std::optional<QString> current = association.read(i, result.error);
        if (!current) return result;
        // Exact comparison: a second run with the same target writes nothing.
        if (*current == wanted[i].value) continue;
        result.error = association.write(i, wanted[i].key, wanted[i].value);
        if (!result.ok()) return result;
        result.written << wanted[i].key;
    }
    return result;
}

OpenPlan PlanParamFile(const QStringList& arguments, bool playListEmpty) {
    // value(1) is empty when there is no argument, which returns an empty plan.
    const QString p = arguments.value(1);
    if (p.isEmpty() || !yx::text::hasSwfExt(p)) return {};
    return {{p}, playListEmpty ? p : QString()};
}

OpenPlan PlanDroppedFiles(const QStringList& names, bool playListEmpty) {
    OpenPlan plan;
    for (const QString& name : names) {
        const QString trimmed = yx::text::trim(name);
        if (yx::text::hasSwfExt(trimmed)) plan.add << trimmed;
    }
    // With several movies dropped, the last one added is the one loaded.
    if (playListEmpty && !plan.add.isEmpty()) plan.play = plan.add.last();
    return plan;
}

QStringList DroppedFileNames(const QMimeData* data) {
    QStringList names;
    if (!data) return names;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        QString path = url.toLocalFile();
        // Strips closing slashes but keeps the root: "/home/u/dir/" becomes "/home/u/dir", while
        // "/" stays "/".
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        names << path;
    }
    return names;
}

bool CarriesFiles(const QMimeData* data) {
    if (!data) return false;
    const QList<QUrl> urls = data->urls();
    // One local file among remote URLs is enough to accept the drag; DroppedFileNames then skips
    // the remote ones.
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& u) { return u.isLocalFile(); });
}

} // namespace yx::shell
