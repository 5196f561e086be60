#pragma once
// What every shell test runs against: the user's desktop folders in a temporary folder (the
// test main), a temporary program folder without a companion library, an update server
// address where nothing listens, and the online services' messages recorded instead of shown.

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace shelltest {

// The program folder of the tests.
QString ProgramFolder();
// Messages of the online services since the last clear, in order.
QStringList& Messages();
// The sample companion library's file; empty when it is not built.
QString SampleLibrary();

// Runs `action`, which opens a modal window; `inspect` sees that window from inside its modal
// loop, then it is closed. Returns whether a modal window showed up.
bool WithNextModal(const std::function<void()>& action,
                   const std::function<void(QWidget*)>& inspect);

} // namespace shelltest
