#pragma once
// The program's run: start-up hook, main window, message loop, end.

class QApplication;

// Runs the program on an initialised application object; the result is the exit code (0).
int RunProgram(QApplication& app);
