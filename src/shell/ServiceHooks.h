#pragma once
// Services of the online module and the about box that the program calls at fixed points.
// They do nothing until those modules are wired in here.

class QMenu;

namespace hooks {

void RunResourceStartup();      // companion library's start-up hook, before any window
void LoadGameMenu(QMenu* menu); // fills the "Flash游戏" submenu of `menu`
void StartUpdateThread();       // background check for a newer companion library
void UpdateResourceNow();       // the same check on the user's demand
void ShowAboutBox();

} // namespace hooks
