#include "shell/Program.h"

#include "online/UMyRes.h"
#include "resources/Resources.h"
#include "shell/Translations.h"
#include "shell/UFlashMain.h"

#include <QApplication>
#include <memory>

int RunProgram(QApplication& app) {
    yx::shell::InstallQtTranslations(app);
    app.setWindowIcon(yx::resources::programIcon());
    RunResourceStartup(); // before any window exists
    auto window = std::make_unique<TfmFlashMain>();
    window->show();
    // Closing the window or "退出" ends the loop; either way the program ends normally.
    app.exec();
    window.reset();
    return 0;
}
