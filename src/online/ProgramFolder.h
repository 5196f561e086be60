#pragma once

#include <QString>

namespace yx::online {

// The program folder is the folder of the running executable. When it cannot be written (a
// system-wide install), the files the program writes go to the user's data folder for the
// program instead, and are read from there first.

// A file of this name in the program folder marks a system install: the folder is then taken
// as not writable, whoever runs the program.
inline constexpr const char* kSystemInstallMark = "system-install";

// The executable's folder (or the override), ending in "/".
QString ProgramFolder();
// Where the program writes its files: the program folder when writable (and not marked as a
// system install), otherwise the user's data folder for the program (created on demand). Ends
// in "/".
QString WritableFolder();
// A file of the program to read: the writable folder's copy when it exists, else the program
// folder's.
QString ProgramFileForRead(const QString& name);
// A file of the program to write.
QString ProgramFileForWrite(const QString& name);
// Replaces the executable's folder, for hosts that keep the program's files elsewhere (and for
// tests); an empty folder goes back to the executable's.
void SetProgramFolderOverride(const QString& folder);

// The update server's host[:port]: YINGXIA_UPDATE_HOST when set, else the build's default.
QString UpdateHost();
// "http://" + host + path, with the path encoded as needed.
QString UpdateUrl(const QString& path);

} // namespace yx::online
