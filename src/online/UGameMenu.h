#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QObject;

namespace yx::online {

class ProgressTarget;

// Caption of the games item in both pop-up menus.
inline const QString kGamesItemCaption = QStringLiteral("Flash游戏");

// A catalogue file name that stays inside the Game folder: not empty, not "." or "..", and
// without "/", "\" or NUL.
bool IsSafeGameFileName(const QString& fileName);

// The top-level item of `popup` whose caption matches, ignoring "&" hot-key marks and case.
QAction* FindMenuItem(const QMenu* popup, const QString& caption);

// What launching a game needs of the program: its playback controller and the main window's
// loading bar, reached when a game is chosen (the first fills run before the controller exists).
class GameLauncher {
public:
    virtual ~GameLauncher() = default;
    // The controller's Stop and LoadMovie; false when the movie control failed.
    virtual bool StopMovie() = 0;
    virtual bool LoadMovie(const QString& path) = 0;
    // The main window's loading bar; may be null.
    virtual ProgressTarget* LoadingBar() = 0;
};

// The program's launcher (around the controller); null until set, and games are ignored then.
void SetGameLauncher(GameLauncher* launcher);
GameLauncher* CurrentGameLauncher();

// Local path (program folder + "Game/" + file name, no extension) and server location
// ("/uploads/Flash/Game/" + file name + ".swf") of a game.
QString GameFilePath(const QString& fileName);
QString GameUrl(const QString& fileName);

} // namespace yx::online

// One game of the catalogue, attached to its menu item.
struct RGame {
    QString Category;
    QString Title;
    QString FileName;
};
Q_DECLARE_METATYPE(RGame)

// Splits `text` at `separator`: the text is trimmed of codes 0..32 at both ends first; the
// pieces are not trimmed; empty pieces between separators are kept; a single trailing separator
// adds no piece; a remainder that is exactly the separator becomes the last piece.
QStringList SplitText(const QString& text, const QString& separator);

// Fills the games item ("Flash游戏") of `popup` from the companion library's catalogue: one
// submenu per category (first spelling wins, matched without case), one item per game. Does
// nothing when the menu has no games item or the library is absent or unusable; the items of
// the last successful fill then stay. Entries with fewer than three fields, or with a file name
// that would leave the Game folder, are skipped. Must run on the GUI thread.
void LoadGameMenu(QMenu* popup);

// Click handler of every game item: plays the item's game through the current launcher with its
// loading bar. The launch runs from the event loop once the menu's own handling has returned,
// so a refill of the menu during the download cannot pull the item from under its handler.
void GameMenuClick(QObject* sender);

// Plays a catalogue game: the cached movie in the Game folder, downloaded with progress on `bar`
// when not there yet. A cached movie the controller cannot play is fetched again and played.
void PlayGame(yx::online::GameLauncher& launcher, const QString& fileName,
              yx::online::ProgressTarget* bar);
