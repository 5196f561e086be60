#pragma once
// The playlist's dialogs behind one seam, so that tests can answer them.

#include <QString>
#include <memory>
#include <optional>

class QWidget;

class TPlayListDialogs {
public:
    virtual ~TPlayListDialogs() = default;
    // One movie file chosen with the filter "Flash File(*.swf)"; nothing when cancelled.
    virtual std::optional<QString> ChooseFile(QWidget* parent) = 0;
    // A folder's path as the dialog gives it; nothing when cancelled.
    virtual std::optional<QString> ChooseFolder(QWidget* parent) = 0;
    // A movie's typed location, trimmed; empty when the open-address dialog was cancelled.
    virtual QString InputAddress(QWidget* parent) = 0;
};

// The desktop's file and folder dialogs and the open-address dialog.
std::unique_ptr<TPlayListDialogs> MakeStandardDialogs();
