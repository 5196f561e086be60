// main() for the about box tests: an application object on the offscreen platform, with the
// user's desktop folders in a temporary folder, so that nothing a test does reaches the real
// ones.
#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir desktop;
    if (!desktop.isValid()) {
        std::fprintf(stderr, "no temporary folder for the desktop: %s\n",
                     qPrintable(desktop.errorString()));
        return 1;
    }
    const std::pair<const char*, const char*> folders[] = {
        {"HOME", "home"}, {"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "config"}};
    for (const auto& [name, sub] : folders)
        qputenv(name, desktop.filePath(QLatin1String(sub)).toUtf8());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
