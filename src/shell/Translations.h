#pragma once
// Qt's own texts (standard buttons, file dialogs, context menus of text fields) in the
// program's language, Simplified Chinese, whatever the desktop's language is.

class QCoreApplication;

namespace yx::shell {

// Installs Qt's Chinese translations on `app` once; false when they are not installed on
// this system (Qt's English texts stay).
bool InstallQtTranslations(QCoreApplication& app);

} // namespace yx::shell
