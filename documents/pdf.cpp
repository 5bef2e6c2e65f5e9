/*
 * Reaches a PDF's content by two roads. The text searches load the plug-in object on first use,
 * keep it in one process-wide pointer and invoke its methods by name, handing over an open file
 * and a container for the result; without the plug-in they return empty results. Counting and
 * drawing pages go through PictureHeader and ReceiptPicture instead and do not use that pointer
 * here. The check for the plug-in reads metadata alone and leaves the pointer untouched.
 */
#include "pdf.h"

#include "pdfplugincontract.h"
#include "pictureheader.h"
#include "receiptpicture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageIOPlugin>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QMetaObject>
#include <QPluginLoader>
#include <QVariantList>
#include <QVariantMap>

QObject*& Pdf::instance()
{
    // Handed out by reference so that isAvailable() can store the loaded object here.
    static QObject* plugin = nullptr;
    return plugin;
}

QObject* Pdf::loadPlugin()
{
    QPluginLoader loader(QStringLiteral("imageformats/libpdf"));
    QObject* root = loader.instance();
    if (!root) {
        loader.setFileName(QStringLiteral("imageformats/libpdfd"));
        root = loader.instance();
    }
    if (!root)
        return nullptr;
    // The file name alone proves nothing: a plug-in of another class under the same name is turned
    // away, as the calls by name need this one's methods.
    if (qstrcmp(root->metaObject()->className(), PdfPluginContract::pluginClassName) != 0) {
        delete root;
        return nullptr;
    }
    // The loader's end does not unload the library, so the object outlives this method.
    return qobject_cast<QImageIOPlugin*>(root);
}

bool Pdf::isAvailable()
{
    QObject*& plugin = instance();
    if (!plugin)
        plugin = loadPlugin();
    return plugin != nullptr;
}

bool Pdf::pluginFound()
{
    // As Qt's plug-in loader looks: folder by folder in the order of the library paths, each folder's
    // files by name, the first plug-in naming the key serving it.
    const QString imageIid = QStringLiteral(QImageIOHandlerFactoryInterface_iid);
    const QStringList paths = QCoreApplication::libraryPaths();
    for (const QString& path : paths) {
        const QDir folder(path + QStringLiteral("/imageformats"));
        const QStringList names = folder.entryList(QDir::Files);
        for (const QString& name : names) {
            const QString file = folder.filePath(name);
            if (!QLibrary::isLibrary(file))
                continue;
            // Reading the metadata does not load the plug-in.
            const QJsonObject metaData = QPluginLoader(file).metaData();
            if (metaData.value(QStringLiteral("IID")).toString() != imageIid)
                continue;
            const QJsonArray keys
                = metaData.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray();
            // The first match decides: if another plug-in names "pdf" in an earlier folder, the
            // answer is false even where ours follows.
            if (keys.contains(QJsonValue(QStringLiteral("pdf"))))
                return metaData.value(QStringLiteral("className")).toString()
                    == QLatin1String(PdfPluginContract::pluginClassName);
        }
    }
    return false;
}

void Pdf::startPageHelper()
{
    if (isAvailable())
        QMetaObject::invokeMethod(instance(), "startHelperAhead", Qt::DirectConnection);
}

QStringList Pdf::findText(const QString& fileName, const QRegularExpression& expression)
{
    if (!isAvailable())
        return {};
    QFile file(fileName);
    file.open(QIODevice::ReadOnly);
    QStringList result;
    // Runs directly only while the plug-in lives in the calling thread; file and result are locals
    // passed by address and reference, so the call must end before this method does.
    QMetaObject::invokeMethod(instance(), "findText", Qt::AutoConnection, Q_ARG(QRegularExpression, expression),
        Q_ARG(QIODevice*, &file), Q_ARG(QStringList&, result));
    return result;
}

QMap<QString, QRectF> Pdf::findText(const QString& fileName, const QString& text)
{
    if (!isAvailable())
        return {};
    QFile file(fileName);
    file.open(QIODevice::ReadOnly);
    QVariantMap found;
    QMetaObject::invokeMethod(instance(), "findText", Qt::AutoConnection, Q_ARG(QString, text),
        Q_ARG(QIODevice*, &file), Q_ARG(QVariantMap&, found));
    QMap<QString, QRectF> result;
    for (auto entry = found.cbegin(); entry != found.cend(); ++entry)
        result.insert(entry.key(), entry.value().toRectF());
    return result;
}

QList<QPair<QString, QRect>> Pdf::findTextRects(const QString& fileName)
{
    if (!isAvailable())
        return {};
    QFile file(fileName);
    file.open(QIODevice::ReadOnly);
    QVariantList found;
    QMetaObject::invokeMethod(
        instance(), "findTextRects", Qt::AutoConnection, Q_ARG(QIODevice*, &file), Q_ARG(QVariantList&, found));
    QList<QPair<QString, QRect>> result;
    // The list alternates text and rectangle. An unpaired last entry is dropped: five entries give
    // two pairs.
    for (qsizetype index = 0; index + 1 < found.size(); index += 2)
        result.append({ found.at(index).toString(), found.at(index + 1).toRect() });
    return result;
}

int Pdf::pageCount(const QString& fileName)
{
    try {
        const PictureHeader header(fileName, PictureHeader::Scope::Count);
        // The header counts at least 1 even for a damaged picture, so only canRead() can tell the
        // 0.
        return header.canRead() ? header.count() : 0;
    } catch (...) {
        return 0;
    }
}

QPixmap Pdf::page(const QString& fileName, int page)
{
    try {
        ReceiptPicture picture(fileName, ReceiptPicture::Road::Import);
        // Pages count from 0: a file of three pictures accepts 0 to 2.
        if (!picture.canRead() || page < 0 || page >= picture.pictureCount())
            return {};
        return QPixmap::fromImage(picture.read(page));
    } catch (...) {
        // An exception while reading ends here as a null pixmap, the same answer as for a page
        // that does not exist.
        return {};
    }
}
