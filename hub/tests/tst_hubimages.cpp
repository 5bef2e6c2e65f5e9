// ctest-labels: widget
#include "modeinfos.h"
#include "pixmapmanager.h"
#include "sourcetree.h"
#include "testsandbox.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

// Every picture that the hub asks for by name must exist in the demo installation: each name of
// "images.xml", each name that the hub's sources, forms and style sheets use, and each design picture
// that a form names by path. The sources are read at test time, so names added later are covered.
namespace {

using SourceTree::Depth;
using SourceTree::readText;

const char* const imagesFolder = "resources/installation/media/images";
const char* const designPrefix = "../lz/media/images/";

// The mode keys of the demo installation's mode files; without one, those of the demo data set.
QStringList modeKeys(const QString& root)
{
    QStringList keys;
    const QStringList modeFiles = SourceTree::filesBelow(root + QStringLiteral("/resources/installation"),
        { QStringLiteral("ModeInfos_*.ini") }, Depth::Subfolders, false);
    for (const QString& path : modeFiles) {
        const ModeInfos modeInfos(path, false);
        for (const ModeInfo& modeInfo : modeInfos.modes())
            keys.append(modeInfo.mode);
    }
    if (keys.isEmpty()) {
        static const QRegularExpression demoMode(QString::fromLatin1(R"re(\{ "(\w+)", "[^"]*", "\w+" \})re"));
        const QString generator = readText(root + QStringLiteral("/hub/demodata/demodatagenerator.cpp"));
        for (const QRegularExpressionMatch& match : demoMode.globalMatch(generator))
            keys.append(match.captured(1));
    }
    keys.removeDuplicates();
    return keys;
}

struct UsedPictures
{
    QSet<QString> names;
    QSet<QString> designPaths;
};

// Names in string literals ("sc_..." and the chevrons), in the style-sheet macros, the variants that
// image buttons and checkable icons add, and the design pictures of the forms. A name with "%1" or
// ending in "_" is completed with every mode key.
UsedPictures usedPictures(const QString& root, const QStringList& modes)
{
    static const QRegularExpression literal(QString::fromLatin1(R"re("((?:sc_|[a-z]+-chevron-)[A-Za-z0-9_@.%-]*)")re"));
    static const QRegularExpression macro(QString::fromLatin1(R"re(@qivPixmap(?:AndSize)?\('([^']+)'\))re"));
    static const QRegularExpression imageButton(QString::fromLatin1(R"re(styleImageButton\([^;]*?"([^"]+)")re"));
    static const QRegularExpression checkable(QString::fromLatin1(R"re(checkableIcon\([^;]*?"([^"]+)")re"));
    static const QRegularExpression lookup(
        QString::fromLatin1(R"re((?:pixmap|pixmapSize|icon|stateIcon)\(QStringLiteral\("([^"]+)"\))re"));
    static const QRegularExpression design(QString::fromLatin1(R"re(\.\./lz/media/images/([^"<>\s]+))re"));

    QStringList files = SourceTree::filesBelow(root + QStringLiteral("/hub"),
        { QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.ui") }, Depth::Subfolders, true);
    files += SourceTree::filesBelow(root + QStringLiteral("/ui"), { QStringLiteral("*.cpp") }, Depth::Subfolders, true);
    QStringList styleSheets = SourceTree::filesBelow(root + QStringLiteral("/resources"),
        { QStringLiteral("*.css"), QStringLiteral("*.qss") }, Depth::Subfolders, false);
    // The receipt manager's sheets name its own pictures (pixmap manager 1); its tests check them.
    styleSheets.removeIf(
        [&root](const QString& path) { return path.startsWith(root + QStringLiteral("/resources/css/")); });
    files += styleSheets;

    UsedPictures used;
    QStringList names;
    for (const QString& path : files) {
        const QString text = readText(path);
        const bool hubFile = path.startsWith(root + QStringLiteral("/hub/"));
        if (hubFile || styleSheets.contains(path)) {
            for (const QRegularExpressionMatch& match : literal.globalMatch(text))
                names.append(match.captured(1));
            for (const QRegularExpressionMatch& match : imageButton.globalMatch(text)) {
                for (const char* suffix : { "", "_hover", "_pressed", "-a" })
                    names.append(match.captured(1) + QLatin1String(suffix));
            }
            for (const QRegularExpressionMatch& match : checkable.globalMatch(text))
                names.append(match.captured(1) + QStringLiteral("-c"));
            for (const QRegularExpressionMatch& match : design.globalMatch(text))
                used.designPaths.insert(match.captured(1));
        } else {
            for (const QRegularExpressionMatch& match : lookup.globalMatch(text))
                names.append(match.captured(1));
        }
        for (const QRegularExpressionMatch& match : macro.globalMatch(text))
            names.append(match.captured(1));
    }

    for (QString name : std::as_const(names)) {
        // Templates filled elsewhere ("%2" of the image-button sheet) name no picture themselves.
        if (!name.at(0).isLetter() || (name.contains(QLatin1Char('%')) && !name.contains(QStringLiteral("%1"))))
            continue;
        if (name.contains(QStringLiteral("%1")) || name.endsWith(QLatin1Char('_'))) {
            if (!name.contains(QStringLiteral("%1")))
                name += QStringLiteral("%1");
            for (const QString& mode : modes)
                used.names.insert(name.arg(mode));
            continue;
        }
        used.names.insert(name);
    }
    return used;
}

// The names and design paths of the used pictures that the installation's images folder lacks.
QStringList missingPictures(const QString& root, const QString& imagesPath, int managerIndex)
{
    PixmapManager* pixmaps = PixmapManager::createInstance(managerIndex);
    if (!pixmaps->loadImageMapping(imagesPath + QStringLiteral("/images.xml")))
        return { QStringLiteral("images.xml") };
    const UsedPictures used = usedPictures(root, modeKeys(root));
    QStringList missing;
    for (const QString& name : used.names) {
        if (pixmaps->pixmap(name, false)->isNull())
            missing.append(name);
    }
    for (const QString& path : used.designPaths) {
        // A path ending in "/" is a folder that the code completes with file names.
        const QString local = imagesPath + QLatin1Char('/') + path;
        const bool found = path.endsWith(QLatin1Char('/')) ? QDir(local).exists() : !QPixmap(local).isNull();
        if (!found)
            missing.append(QLatin1String(designPrefix) + path);
    }
    missing.sort();
    return missing;
}

} // namespace

class TestHubImages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyMappedNameIsARealPicture();
    void everyPictureTheHubUsesExists();
    void aPictureMissingFromTheInstallationIsReported();
};

void TestHubImages::everyMappedNameIsARealPicture()
{
    const QString imagesPath = SourceTree::root() + QLatin1Char('/') + QLatin1String(imagesFolder);
    QFile file(imagesPath + QStringLiteral("/images.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDomDocument document;
    QVERIFY(document.setContent(&file));
    const QDomElement root = document.documentElement();
    QCOMPARE(root.tagName(), QStringLiteral("ImageMapping"));

    PixmapManager* pixmaps = PixmapManager::createInstance(0);
    QVERIFY(pixmaps->loadImageMapping(file.fileName()));
    QSet<QString> names;
    for (QDomElement image = root.firstChildElement(QStringLiteral("Image")); !image.isNull();
         image = image.nextSiblingElement(QStringLiteral("Image"))) {
        const QString name = image.attribute(QStringLiteral("name"));
        QVERIFY2(!names.contains(name.toCaseFolded()), qPrintable(QStringLiteral("mapped twice: ") + name));
        names.insert(name.toCaseFolded());
        // Style sheets take the size of a picture from the mapping.
        const QSize size = pixmaps->pixmapSize(name, false);
        QVERIFY2(size.width() > 0 && size.height() > 0, qPrintable(QStringLiteral("no size: ") + name));
        const QPixmap* pixmap = pixmaps->pixmap(name, false);
        QVERIFY2(!pixmap->isNull(), qPrintable(QStringLiteral("no picture: ") + name));
        QCOMPARE(pixmap->size(), size);
    }
    QVERIFY(names.size() > 50);
}

void TestHubImages::everyPictureTheHubUsesExists()
{
    const QString root = SourceTree::root();
    const UsedPictures used = usedPictures(root, modeKeys(root));
    // The scan finds the names of the tile painter and the mode pictures of the demo modes.
    QVERIFY(used.names.contains(QStringLiteral("sc_umbenennen")));
    QVERIFY(used.names.contains(QStringLiteral("secondary-chevron-right-h")));
    QVERIFY(used.names.contains(QStringLiteral("sc_modus_est")));

    const QStringList missing = missingPictures(root, root + QLatin1Char('/') + QLatin1String(imagesFolder), 0);
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("missing pictures: ") + missing.join(QStringLiteral(", "))));
}

void TestHubImages::aPictureMissingFromTheInstallationIsReported()
{
    TestSandbox sandbox;
    QVERIFY(sandbox.isValid());
    QVERIFY(sandbox.writeFile(QStringLiteral("src/hub/window.cpp"),
        "auto a = pixmap(QStringLiteral(\"sc_drawn\"), true);\n"
        "auto b = pixmap(QStringLiteral(\"sc_not_drawn\"), true);\n"
        "auto c = QStringLiteral(\"sc_modus_%1\").arg(mode);\n"
        "styleImageButton(button, QStringLiteral(\"sc_button\"), true, true);\n"
        "setIcon(QIcon(\"../lz/media/images/design/missing@4x.png\"));\n"
        "const QString folder = \"../lz/media/images/design/views/\";\n"
        "const QString existing = \"../lz/media/images/pics/\";\n"));
    QVERIFY(sandbox.writeFile(QStringLiteral("src/resources/installation/ModeInfos_2025.ini"),
        "[ModeInfos]\nModes=est\n[est]\nName=Einkommensteuer\nSuffix=est\n"));
    QVERIFY(sandbox.writeFile(QStringLiteral("src/resources/installation/css/window.css"),
        "QLabel { image: @qivPixmapAndSize('sheet_picture'); }"));

    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QVERIFY(sandbox.makeDirectory(QStringLiteral("images/pics")));
    for (const char* name : { "sc_drawn", "sc_modus_est", "sc_button", "sc_button_hover", "sc_button-a" })
        QVERIFY(image.save(sandbox.filePath(QStringLiteral("images/pics/%1.png").arg(QLatin1String(name)))));
    QVERIFY(sandbox.writeFile(QStringLiteral("images/images.xml"), "<ImageMapping folder=\"pics\"/>"));

    const QStringList missing
        = missingPictures(sandbox.filePath(QStringLiteral("src")), sandbox.filePath(QStringLiteral("images")), 1);
    const QStringList expected { QStringLiteral("../lz/media/images/design/missing@4x.png"),
        QStringLiteral("../lz/media/images/design/views/"), QStringLiteral("sc_button_pressed"),
        QStringLiteral("sc_not_drawn"), QStringLiteral("sheet_picture") };
    QCOMPARE(missing, expected);
}

QTEST_MAIN(TestHubImages)
#include "tst_hubimages.moc"
