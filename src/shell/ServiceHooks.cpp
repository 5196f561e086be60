/*
 * Gives each hook declared in the header an empty body, so every call returns at once.
 */
#include "shell/ServiceHooks.h"

namespace hooks {

void RunResourceStartup() {}
void LoadGameMenu(QMenu*) {}
void StartUpdateThread() {}
void UpdateResourceNow() {}
void ShowAboutBox() {}

} // namespace hooks
