/*
 * Builds the games submenu from the companion library's catalogue and launches the game a user
 * picks. LoadGameMenu splits the catalogue into category submenus whose items each carry an RGame.
 * A click goes through GameMenuClick, which defers PlayGame to the event loop. PlayGame plays the
 * cached movie, or downloads it first, through the launcher registered with SetGameLauncher,
 * looked up again on every click.
 */
#include "online/UGameMenu.h"

#include "online/ProgramFolder.h"
#include "online/UFileDown.h"
#include "online/UMyRes.h"
#include "online/UserMessages.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

using namespace yx::online;

namespace {

// Set and read only through SetGameLauncher and CurrentGameLauncher; while null, game clicks do
// nothing.
GameLauncher* g_gameLauncher = nullptr;

QString trimControl(const QString& text) {
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text[from].unicode() <= 32)
        ++from;
    while (to > from && text[to - 1].unicode() <= 32)
        --to;
    return text.mid(from, to - from);
}

// Hot-key marks as the menus of the original compared them: "&" is dropped and keeps the next
// character, "(&X)" after Chinese text goes entirely.
QString stripHotkey(const QString& caption) {
    QString result = caption;
    for (qsizetype i = 0; i < result.size(); ++i) {
        if (result[i] != QLatin1Char('&')) continue;
        // "游戏(&G)" gives "游戏"; "a&&b" gives "a&b", because ++i skips the character that moves into
        // the removed "&"'s place.
        if (i > 0 && i + 2 < result.size() && result[i - 1] == QLatin1Char('(') &&
            result[i + 2] == QLatin1Char(')')) {
            result.remove(i - 1, 4);
            // After the four characters go, ++i resumes the scan at the character now standing
            // where "(" was.
            i -= 2;
        } else {
            result.remove(i, 1);
        }
    }
    return result;
}

bool sameCaption(const QString& a, const QString& b) {
    return stripHotkey(a).compare(stripHotkey(b), Qt::CaseInsensitive) == 0;
}

// Matching ignores case and hot-key marks, so a category's first spelling becomes its title and
// later spellings join it.
QMenu* findCategory(const QMenu* games, const QString& category) {
    for (QAction* action : games->actions())
        if (action->menu() && sameCaption(action->text(), category)) return action->menu();
    return nullptr;
}

// Removes every child of the games item. Deletion is deferred: the menu may be open, or one of
// its items may still be unwinding from a click.
void clearGamesMenu(QMenu* games) {
    const QList<QAction*> actions = games->actions();
    for (QAction* action : actions) {
        games->removeAction(action);
        // Deleting a submenu also deletes its game items, which are its children; actions owned by
        // anything else are only detached.
        if (QMenu* sub = action->menu())
            sub->deleteLater();
        else if (action->parent() == games)
            action->deleteLater();
    }
}

QString gameWritePath(const QString& fileName) {
    return ProgramFileForWrite(QStringLiteral("Game/") + fileName);
}

} // namespace

QStringList SplitText(const QString& text, const QString& separator) {
    QString rest = trimControl(text);
    QStringList pieces;
    if (!separator.isEmpty()) {
        // The size test stops when the rest is exactly the separator: "a;;" gives ["a", ";"],
        // while "a;b;" gives ["a", "b"] because the final empty rest is dropped below.
        while (rest.contains(separator) && separator.size() != rest.size()) {
            const qsizetype at = rest.indexOf(separator);
            pieces.append(rest.left(at));
            rest = rest.mid(at + separator.size());
        }
    }
    if (!trimControl(rest).isEmpty()) pieces.append(rest);
    return pieces;
}

bool yx::online::IsSafeGameFileName(const QString& fileName) {
    return !fileName.isEmpty() && fileName != QLatin1String(".") &&
           fileName != QLatin1String("..") && !fileName.contains(QLatin1Char('/')) &&
           !fileName.contains(QLatin1Char('\\')) && !fileName.contains(QChar(0));
}

QAction* yx::online::FindMenuItem(const QMenu* popup, const QString& caption) {
    if (!popup) return nullptr;
    for (QAction* action : popup->actions())
        if (!action->isSeparator() && sameCaption(action->text(), caption)) return action;
    return nullptr;
}

void LoadGameMenu(QMenu* popup) {
    QAction* gamesItem = FindMenuItem(popup, kGamesItemCaption);
    if (!gamesItem) return;
    const QString path = CompanionLibraryPath();
    if (!QFileInfo(path).isFile()) return;
    const auto library = CompanionLibrary::Load(path);
    if (!library) return;
    using TextExport = const char* (*)();
    const auto getGameList = reinterpret_cast<TextExport>(library->Export("GetGameList"));
    if (!getGameList) return;

    QMenu* games = gamesItem->menu();
    if (!games) {
        games = new QMenu(popup);
        games->setFont(popup->font());
        games->setTitle(gamesItem->text());
        gamesItem->setMenu(games);
    }
    // Clearing waits until the library and its export are found, so a failed load keeps the
    // previous items.
    clearGamesMenu(games);

    // The text belongs to the library, which stays loaded until `library` is destroyed at return;
    // fromLocal8Bit copies it first. A null result leaves the cleared menu empty.
    const char* raw = getGameList();
    const QString catalogue = raw ? QString::fromLocal8Bit(raw) : QString();

    for (const QString& entry : SplitText(catalogue, QStringLiteral(";"))) {
        const QStringList fields = SplitText(entry, QStringLiteral(","));
        // "Puzzle,Blocks,blocks" puts an item "Blocks" under "Puzzle" for file "blocks"; any
        // fields after the third are ignored.
        if (fields.size() < 3 || !IsSafeGameFileName(fields[2])) continue;
        const RGame game{fields[0], fields[1], fields[2]};
        QMenu* category = findCategory(games, game.Category);
        if (!category) {
            category = new QMenu(games);
            // A submenu is a window of its own and takes no font from its parent menu: the
            // categories and their games are given the one face of the games item.
            category->setFont(games->font());
            category->setTitle(game.Category);
            games->addMenu(category);
        }
        auto* item = new QAction(category);
        item->setText(game.Title);
        item->setData(QVariant::fromValue(game));
        QObject::connect(item, &QAction::triggered, item, [item] { GameMenuClick(item); });
        category->addAction(item);
    }
}

void yx::online::SetGameLauncher(GameLauncher* host) {
    g_gameLauncher = host;
}

GameLauncher* yx::online::CurrentGameLauncher() {
    return g_gameLauncher;
}

void GameMenuClick(QObject* sender) {
    // Only the file name is copied out; the queued call never touches the item, which a menu
    // refill may have deleted by then.
    const auto* item = qobject_cast<QAction*>(sender);
    if (!item || !item->data().canConvert<RGame>()) return;
    const QString fileName = item->data().value<RGame>().FileName;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [fileName] {
            if (GameLauncher* host = CurrentGameLauncher())
                PlayGame(*host, fileName, host->LoadingBar());
        },
        Qt::QueuedConnection);
}

QString yx::online::GameFilePath(const QString& fileName) {
    return ProgramFileForRead(QStringLiteral("Game/") + fileName);
}

QString yx::online::GameUrl(const QString& fileName) {
    return UpdateUrl(QStringLiteral("/uploads/Flash/Game/") + fileName + QStringLiteral(".swf"));
}

void PlayGame(GameLauncher& host, const QString& fileName, ProgressTarget* bar) {
    // A bad name, or a Game folder that cannot be created, ends the launch silently.
    if (!IsSafeGameFileName(fileName)) return;
    if (!QDir().mkpath(ProgramFileForWrite(QStringLiteral("Game")))) return;

    QString local = GameFilePath(fileName);
    bool fetchedNow = false;
    if (!QFileInfo(local).isFile()) {
        local = gameWritePath(fileName);
        const DownloadResult result =
            TFileDown::DownloadFileWithProgress(GameUrl(fileName), local, bar);
        // Only an error text is reported; a network failure carries none, and the file check below
        // decides.
        if (!result.error.isEmpty()) {
            ShowUserMessage(MessageKind::Error, result.error);
            return;
        }
        fetchedNow = true;
    }
    if (!QFileInfo(local).isFile()) return;
    // If StopMovie fails, LoadMovie is not called; either failure counts as an unplayable movie.
    if (host.StopMovie() && host.LoadMovie(local)) return;
    // A movie downloaded just now is not fetched a second time.
    if (fetchedNow) return;

    // The cached copy could not be played: fetch it again over the cache.
    local = gameWritePath(fileName);
    const DownloadResult again = TFileDown::DownloadFileWithProgress(GameUrl(fileName), local, bar);
    if (!again.error.isEmpty()) {
        ShowUserMessage(MessageKind::Error, again.error);
        return;
    }
    if (again.received) host.LoadMovie(local);
}
