#pragma once
// The open-address dialog: the user types the location of a movie, a path on this computer
// or a web address, and the dialog accepts it only when it names a ".swf" file.

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class TfmPlayList;

class TWebAddress : public QDialog {
    Q_OBJECT
public:
    // `parent` only keeps the dialog in front of that window; it opens centred on the screen.
    explicit TWebAddress(QWidget* parent = nullptr);

    void btnOkClick();
    void btnCancelClick();
    bool Accepted() const { return FAccepted; }

    // In tab order.
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QLineEdit* edtWebAddress;
    QLabel* imgWebaddr;

    static inline const QString kHint =
        QStringLiteral("输入计算机或网络上flash文件的URL或路，文件后缀名为.wsf");
    static inline const QString kInvalidMessage = QStringLiteral("输入的URL无效！");

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildLayout();
    void FormCreate();
    void ShowMessage(const QString& text);

    bool FAccepted = false;
};

// Shows the dialog modally; the accepted text, trimmed, or an empty string when the dialog
// was closed without accepting.
QString InputWebAddress(QWidget* parent = nullptr);

// The playlist's add-address command: asks for an address and appends it; into an empty
// list the new entry is also selected and played. `input` stands in for InputWebAddress and
// `load` for the controller's LoadMovie (both: those by default).
void AddUrlFromDialog(TfmPlayList& playList, const std::function<QString()>& input = {},
                      const std::function<void(const QString&)>& load = {});
