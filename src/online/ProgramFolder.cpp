/*
 * Resolves where the program's files live. The folder is the executable's folder, or an override
 * held under a mutex. Writes go there unless that folder is marked as a system install or cannot
 * be written, in which case they go to a per-user data folder. Reads prefer the copy in that
 * writable folder. The update server address comes from an environment variable, or from the build
 * default when it is unset.
 */
#include "online/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QUrl>
#include <unistd.h>

using namespace yx::online;

#ifndef YX_UPDATE_HOST
#define YX_UPDATE_HOST "127.0.0.1:8765"
#endif

namespace {

QMutex g_overrideMutex;
QString g_override;

QString withSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

bool folderWritable(const QString& folder) {
    // A system install marks its program folder: even root, who may write there, must not
    // leave files under /usr that the package manager does not know of.
    if (QFileInfo::exists(folder + QLatin1String(kSystemInstallMark))) return false;
    // Creating a file in a directory needs both write and search permission on it.
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

} // namespace

QString yx::online::ProgramFolder() {
    {
        QMutexLocker lock(&g_overrideMutex);
        // The override is stored without a trailing slash, so the slash is added on every read.
        if (!g_override.isEmpty()) return withSlash(g_override);
    }
    return withSlash(QCoreApplication::applicationDirPath());
}

void yx::online::SetProgramFolderOverride(const QString& folder) {
    QMutexLocker lock(&g_overrideMutex);
    // A relative override is resolved against the working directory at the time of this call.
    g_override = folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
}

QString yx::online::WritableFolder() {
    const QString program = ProgramFolder();
    if (folderWritable(program)) return program;
    const QString data =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/yingxia";
    QDir().mkpath(data);
    return withSlash(data);
}

QString yx::online::ProgramFileForRead(const QString& name) {
    const QString writable = WritableFolder() + name;
    const QString program = ProgramFolder() + name;
    // When the two folders are the same, that path is returned whether or not the file exists.
    if (writable == program || QFileInfo::exists(writable)) return writable;
    return program;
}

QString yx::online::ProgramFileForWrite(const QString& name) {
    return WritableFolder() + name;
}

QString yx::online::UpdateHost() {
    const QString fromEnv = qEnvironmentVariable("YINGXIA_UPDATE_HOST").trimmed();
    // A value made only of whitespace counts as unset.
    return fromEnv.isEmpty() ? QStringLiteral(YX_UPDATE_HOST) : fromEnv;
}

QString yx::online::UpdateUrl(const QString& path) {
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setAuthority(UpdateHost());
    // In DecodedMode a '%' in the path is taken literally, so the fully encoded output writes it
    // as %25.
    url.setPath(path, QUrl::DecodedMode);
    return url.toString(QUrl::FullyEncoded);
}
