#pragma once

#include <QApplication>
#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

// Helpers of the widget tests: the application fonts from the resources (so no test depends on the
// fonts of the machine), rendering into images, and PNG copies of what was rendered for a reviewer,
// written to "renderings" beside the test executable in the build folder.
namespace UiTest {

// Registers the eight Fira Sans faces and Cabin from ":/fonts"; answers false when one is missing.
inline bool registerApplicationFonts()
{
    static bool registered = false;
    if (registered)
        return true;
    const QStringList files = { "FiraSans-Regular.ttf", "FiraSans-Italic.ttf", "FiraSans-Medium.ttf",
        "FiraSans-MediumItalic.ttf", "FiraSans-SemiBold.ttf", "FiraSans-SemiBoldItalic.ttf", "FiraSans-Bold.ttf",
        "FiraSans-BoldItalic.ttf", "Cabin-Regular.otf", "Cabin-Bold.otf" };
    for (const QString& file : files) {
        if (QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + file) < 0)
            return false;
    }
    registered = true;
    return true;
}

inline QFont testFont(int pixelSize)
{
    QFont font(QStringLiteral("Fira Sans"));
    font.setPixelSize(pixelSize);
    return font;
}

// The widget alone (without its children) painted over a plain background.
inline QImage renderAlone(QWidget* widget, const QColor& background = Qt::white)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    widget->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// The widget with its background and children.
inline QImage renderWhole(QWidget* widget, const QColor& background = Qt::white)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    widget->render(&image);
    return image;
}

inline QString renderingsFolder()
{
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("renderings"));
    QDir().mkpath(folder);
    return folder;
}

inline bool saveRendering(const QImage& image, const QString& name)
{
    return image.save(QDir(renderingsFolder()).filePath(name + QStringLiteral(".png")), "PNG");
}

// The columns between which pixels differ from the background by more than the tolerance;
// (-1, -1) when none do.
inline QPair<int, int> inkColumns(const QImage& image, const QColor& background, int tolerance = 60)
{
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor pixel = image.pixelColor(x, y);
            const int difference = qAbs(pixel.red() - background.red()) + qAbs(pixel.green() - background.green())
                + qAbs(pixel.blue() - background.blue());
            if (difference > tolerance) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return { first, last };
}

// Runs a test under the offscreen platform with the given screens (the "screens" list of the platform's
// configuration file) and with the rounding policy the hub sets before its application object exists.
// The offscreen platform lists its configured screens in the order of their names.
template<typename Test> int runWithScreens(int argc, char** argv, const QByteArray& screens)
{
    QTemporaryDir configDirectory;
    const QString configPath = configDirectory.filePath(QStringLiteral("screens.json"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly))
        return 1;
    config.write("{\"screens\": " + screens + "}");
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + configPath.toLocal8Bit());
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Floor);

    QApplication application(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace UiTest
