#pragma once
// The about box: product, version and the maker's contact lines, two download links, and a
// button that opens the program's help file.

#include <QDialog>
#include <QPointer>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class TRzURLLabel;

class TDlg : public QDialog {
    Q_OBJECT
public:
    // `parent` only places the box over that window and keeps it in front of it.
    explicit TDlg(QWidget* parent = nullptr);

    // Opens the help file with the desktop's viewer for it; a missing file opens nothing.
    void btnHelpClick();

    QFrame* Panel1;
    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* Version;
    QLabel* lblAuthor;
    QLabel* lblQ;
    QLabel* Label1;
    QLabel* lblDown;
    TRzURLLabel* lblDownSite1;
    TRzURLLabel* lblDownSite2;
    QLabel* Comments;
    QPushButton* btnHelp;
    QPushButton* btnOk;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildLayout();
};

// The box while it is shown; null otherwise.
extern QPointer<TDlg> Dlg;

// Shows the about box modally over `mainWindow` (none: centred on the screen) and returns
// when it is closed, by either button or its close box.
void ShowAboutBox(QWidget* mainWindow = nullptr);

namespace yx::about {

inline const QString kHelpFileName = QStringLiteral("影匣使用说明.CHM");

// The folder the help file is looked for in: the executable's folder unless replaced.
QString HelpFolder();
// Replaces that folder (hosts that keep the program's files elsewhere, tests); an empty
// folder goes back to the executable's.
void SetHelpFolder(const QString& folder);
// HelpFolder() joined with the help file's name.
QString HelpFilePath();

} // namespace yx::about
