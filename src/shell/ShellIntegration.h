#pragma once
// The program's ways in from the desktop: the ".swf" file association, files dropped on the
// main window and the file named on the command line.
//
// The association keeps the four keys of the Windows original as its model, handled in this
// order, each read (with "-F" standing for a missing key or value), compared exactly and
// written only when it differs:
//   ".swf"                            -> the class: the default application of the SWF MIME
//                                        types in $XDG_CONFIG_HOME/mimeapps.list
//   class                             -> "关联flash文件": Name of the class's desktop entry,
//                                        $XDG_DATA_HOME/applications/<class>.desktop
//   class\DefaultIcon                 -> the program's icon file: Icon of that entry
//   class\shell\open\command          -> the executable run on the file: Exec of that entry

#include <QList>
#include <QString>
#include <QStringList>

class QMimeData;

namespace yx::shell {

// What the association names and where it is kept.
struct AssociationTarget {
    QString exePath;    // absolute path of the program file
    QString iconPath;   // the program's icon file
    QString dataHome;   // XDG_DATA_HOME
    QString configHome; // XDG_CONFIG_HOME
};

// The running program ("yingxia.png" beside the executable is its icon file) and the user's
// XDG folders, as the environment names them now.
AssociationTarget CurrentAssociationTarget();

struct AssociationKey {
    QString key;   // the key of the model, e.g. "swf_auto_file\\DefaultIcon"
    QString value; // the value as it is kept on this desktop
};

// The four keys with the values they must hold, in the order they are handled.
QList<AssociationKey> WantedAssociation(const QString& ext, const AssociationTarget& target);

struct RegisterResult {
    QStringList written; // keys written, in order
    QString error;       // why a key could not be read or written; empty when all is right
    bool ok() const { return error.isEmpty(); }
};

// Brings the association of `ext` (with its leading ".") up to date. The first key that
// cannot be handled ends the run with its error; the keys before it stay written. A
// mimeapps.list that is there but cannot be read is left alone rather than replaced, so the
// user's other associations are never lost.
RegisterResult RegisterFileType(const QString& ext,
                                const AssociationTarget& target = CurrentAssociationTarget());

// The entries to add to the playlist, in order, and the one to load then (empty: none).
struct OpenPlan {
    QStringList add;
    QString play;
};

// The first command-line argument (arguments[0] is the program), when it names a movie:
// added as given, untrimmed, and played when the playlist was empty. Later arguments are
// never looked at.
OpenPlan PlanParamFile(const QStringList& arguments, bool playListEmpty);

// Dropped names, trimmed, of which those with the extension ".swf" in any case are added in
// the order given; into an empty playlist the last of them is played. Names of any length.
OpenPlan PlanDroppedFiles(const QStringList& names, bool playListEmpty);

// The local files of a drop, in the order dragged (a folder's path without a closing "/").
QStringList DroppedFileNames(const QMimeData* data);
// Whether a drag carries local files, so the window accepts it.
bool CarriesFiles(const QMimeData* data);

} // namespace yx::shell
