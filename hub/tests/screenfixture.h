#pragma once

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

// Widget tests of the window on offscreen screens of known sizes, with the program's rounding policy
// of the scale factor.
namespace ScreenFixture {

// One screen large enough for the window's default size.
inline constexpr const char* fullHdScreen = R"({"screens": [{"name": "first", "x": 0, "y": 0, "width": 1920,
    "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";

// Runs the test class on the screens of `screensJson` (the offscreen platform's configuration file).
template<typename Test> int run(int argc, char** argv, const char* screensJson)
{
    QTemporaryDir configDirectory;
    const QString configPath = configDirectory.filePath(QStringLiteral("screens.json"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly))
        return 1;
    config.write(screensJson);
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + configPath.toLocal8Bit());
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Floor);
    QApplication application(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace ScreenFixture
