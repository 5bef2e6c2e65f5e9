#include "receiptpicture.h"

#include "pdfplugincontract.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace {

qint64 addBytes(qint64 left, qint64 right)
{
    return std::min(PictureHeader::beyondAnyMemory, left + right);
}

// The size a JPEG of size is decoded at when asked for scaled: its decoder shrinks by 2, 4 or 8
// while it decodes, as far as the asked size allows, and scales the rest afterwards.
QSize jpegDecodeSize(QSize size, QSize scaled)
{
    const int ratio
        = std::min(size.width() / std::max(1, scaled.width()), size.height() / std::max(1, scaled.height()));
    const int shrink = ratio >= 8 ? 8 : ratio >= 4 ? 4 : ratio >= 2 ? 2 : 1;
    return QSize(int((qint64(size.width()) + shrink - 1) / shrink), int((qint64(size.height()) + shrink - 1) / shrink));
}

QString germanNumber(qint64 number)
{
    return QLocale(QLocale::German).toString(number);
}

QString megabytesText(qint64 bytes)
{
    return germanNumber((bytes + 1048575) / 1048576);
}

// " auf Seite N" where a text names the page a picture is on, nothing for page 0.
QString onPage(int page)
{
    return page > 0 ? QStringLiteral(" auf Seite %1").arg(page) : QString();
}

QString sizeText(QSize size)
{
    return QStringLiteral("%1 × %2").arg(size.width()).arg(size.height());
}

// Formats drawn at any size: the picture is rendered at the size it is drawn.
bool isScalable(const QByteArray& format)
{
    return format == "svg" || format == "svgz" || format == "pdf";
}

} // namespace

ReceiptPicture::ReceiptPicture(const QString& path, Road road, QSize drawnSize, int lookMilliseconds)
    : m_path(path)
    , m_road(road)
    , m_drawnSize(drawnSize)
    , m_lookMilliseconds(lookMilliseconds)
    , m_look(lookMilliseconds)
    , m_header(path, road == Road::Preview ? PictureHeader::Scope::First : PictureHeader::Scope::All, m_look)
{
    judge();
}

ReceiptPicture::~ReceiptPicture() = default;

qint64 ReceiptPicture::roadBytes(Road road, qint64 decodedBytes, QSize size, QSize drawnSize, qint64 engineBytes)
{
    const qint64 decoded = std::max<qint64>(0, decodedBytes);
    const qint64 drawn = std::max<qint64>(0, PictureHeader::bytesNeeded(drawnSize, QImage::Format_ARGB32));
    qint64 copies = 0;
    switch (road) {
    case Road::Import: {
        // The pixmap's copy at 32 bits where the decoded format is another, and the PDF's copy of the
        // pixels while they are compressed.
        const qint64 page = std::max<qint64>(0, PictureHeader::bytesNeeded(size, QImage::Format_ARGB32));
        copies = addBytes(page, page);
        break;
    }
    case Road::Preview:
        // The picture scaled to the preview and the canvas it is centred on.
        copies = addBytes(drawn, drawn);
        break;
    case Road::Print:
        // Scaled to the page, turned, scaled again.
        copies = addBytes(drawn, addBytes(drawn, drawn));
        break;
    }
    // The copies are made from the picture at 32 bits a pixel: one decoded deeper is brought there in
    // its own memory first (read()).
    const qint64 held = std::min(decoded, std::max<qint64>(0, PictureHeader::bytesNeeded(size, QImage::Format_ARGB32)));
    return std::max(addBytes(decoded, std::max<qint64>(0, engineBytes)), addBytes(held, copies));
}

void ReceiptPicture::toEightBitsAChannel(QImage& image) const
{
    // Every road draws at 8 bits a channel: a printer's page and the import's PDF take no more, a
    // preview is a PNG of 8 bits. A picture decoded deeper (16 bits a channel, floating point) is
    // brought there in the memory it was decoded in, before the road makes its copies: Qt's smooth
    // scaling would otherwise copy it whole to premultiply it, and the PDF engine to make it ARGB32.
    if (image.depth() <= 32)
        return;
    if (!image.hasAlphaChannel()) {
        image.convertTo(QImage::Format_RGB32);
        return;
    }
    // Premultiplied first: the conversion Qt makes in place from any deep format with alpha. The PDF
    // engine takes ARGB32 as it is; smooth scaling takes the premultiplied form.
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    if (m_road == Road::Import)
        image.convertTo(QImage::Format_ARGB32);
}

qint64 ReceiptPicture::engineNeeded(int index, QSize rendered) const
{
    if (m_header.format() != "pdf")
        return 0;
    // The helper holds the file twice while it reads it, the page it draws and a copy of it on white
    // paper, and what the engine decodes for the page's pictures.
    const PictureHeader::EngineLoad load = m_header.engineLoad(index, rendered);
    const qint64 page = std::max<qint64>(0, PictureHeader::bytesNeeded(rendered, QImage::Format_ARGB32));
    return addBytes(addBytes(load.bytes, 2 * QFileInfo(m_path).size()), 2 * page);
}

qint64 ReceiptPicture::engineBytes(int index, QSize rendered) const
{
    if (m_header.format() != "pdf")
        return 0;
    const qint64 needed = engineNeeded(index, rendered);
    return std::min(PictureBudget::totalBytes, std::max(pdfPageHelperBytes, addBytes(needed, needed / 2)));
}

bool ReceiptPicture::isBeyondBudget(int index, QSize rendered) const
{
    return engineNeeded(index, rendered) > PictureBudget::totalBytes;
}

QString ReceiptPicture::undrawnText(const QString& fileName, int page)
{
    return QStringLiteral("Die Seite %1 der Datei \"%2\" enthält ein Bild im Format JBIG2 mit MMR-Kodierung, das "
                          "der BelegManager nicht darstellen kann; sie bliebe leer.")
        .arg(page)
        .arg(fileName);
}

QString ReceiptPicture::pdfBoundText(const QString& fileName, int page)
{
    return QStringLiteral("Die Seite %2 der Datei \"%1\" lässt sich nicht darstellen: sie zu zeichnen braucht mehr "
                          "Arbeitsspeicher oder Zeit, als eine Seite haben darf. Drucken Sie die Datei mit Ihrem "
                          "PDF-Programm in eine neue PDF-Datei oder scannen Sie den Beleg mit einer geringeren "
                          "Auflösung (zum Beispiel 300 dpi) und importieren Sie ihn erneut.")
        .arg(fileName)
        .arg(page);
}

QString ReceiptPicture::busyText()
{
    return QStringLiteral("der Computer war zu sehr mit anderen Aufgaben beschäftigt. Versuchen Sie es erneut; "
                          "gelingt es wieder nicht, schließen Sie andere Programme, die den Computer beschäftigen, "
                          "und versuchen Sie es dann noch einmal.");
}

QString ReceiptPicture::reprintAdvice()
{
    return QStringLiteral(
        "Drucken Sie die Datei mit Ihrem PDF-Programm in eine neue PDF-Datei und importieren Sie diese erneut.");
}

QString ReceiptPicture::unreadableText(const QString& fileName, int page)
{
    if (page > 0)
        return QStringLiteral("Die Seite %2 der Datei \"%1\" lässt sich nicht als Bild lesen; sie bleibt leer.")
            .arg(fileName)
            .arg(page);
    return QStringLiteral("Die Datei \"%1\" ist weder ein lesbares Bild noch eine PDF-Datei.").arg(fileName);
}

QString ReceiptPicture::unreadableFromText(const QString& fileName, int page)
{
    return QStringLiteral("Ab Seite %2 lässt sich die Datei \"%1\" nicht lesen; diese und alle weiteren Seiten "
                          "werden nicht gedruckt.")
        .arg(fileName)
        .arg(page);
}

QString ReceiptPicture::pagesNotTakenText(
    const QString& fileName, const QList<int>& unread, int unreadableFrom, int taken)
{
    QStringList sentences;
    if (unread.size() == 1) {
        sentences.append(QStringLiteral("Die Seite %2 der Datei \"%1\" lässt sich nicht lesen; sie wurde nicht "
                                        "übernommen.")
                             .arg(fileName)
                             .arg(unread.first()));
    } else if (unread.size() > 1) {
        QStringList pages;
        for (const int page : unread)
            pages.append(germanNumber(page));
        const QString last = pages.takeLast();
        sentences.append(QStringLiteral("Die Seiten %2 und %3 der Datei \"%1\" lassen sich nicht lesen; sie wurden "
                                        "nicht übernommen.")
                             .arg(fileName, pages.join(QStringLiteral(", ")), last));
    }
    if (unreadableFrom > 0)
        sentences.append(QStringLiteral("Ab Seite %2 lässt sich die Datei \"%1\" nicht lesen; diese und alle "
                                        "weiteren Seiten wurden nicht übernommen.")
                             .arg(fileName)
                             .arg(unreadableFrom));
    sentences.append(taken == 0 ? QStringLiteral("Keine ihrer Seiten wurde übernommen.")
            : taken == 1
            ? QStringLiteral("Übernommen wurde nur die eine Seite, die sich lesen ließ.")
            : QStringLiteral("Übernommen wurden die %1 Seiten, die sich lesen ließen.").arg(germanNumber(taken)));
    sentences.append(QStringLiteral("Scannen oder exportieren Sie den Beleg erneut und importieren Sie die neue "
                                    "Datei."));
    return sentences.join(QLatin1Char(' '));
}

QString ReceiptPicture::pdfRefusalText(const QString& reason, const QString& fileName, int page)
{
    if (reason == PdfPluginContract::endedKey)
        return QStringLiteral("Die Seite %2 der Datei \"%1\" konnte nicht dargestellt werden: das Programm, das sie "
                              "zeichnete, wurde beendet, bevor es fertig war. Versuchen Sie es erneut.")
            .arg(fileName)
            .arg(page);
    if (reason == PdfPluginContract::missingKey)
        return QStringLiteral("Die Seite %2 der Datei \"%1\" lässt sich nicht darstellen: ").arg(fileName).arg(page)
            + missingHelperText();
    if (reason == PdfPluginContract::busyKey)
        return QStringLiteral("Die Seite %2 der Datei \"%1\" konnte nicht rechtzeitig dargestellt werden: ")
                   .arg(fileName)
                   .arg(page)
            + busyText();
    if (reason == PdfPluginContract::refusedKey)
        return pdfBoundText(fileName, page);
    return QStringLiteral("Die Seite %2 der Datei \"%1\" konnte nicht dargestellt werden. Versuchen Sie es erneut.")
        .arg(fileName)
        .arg(page);
}

QString ReceiptPicture::missingHelperText()
{
    return QStringLiteral("die Installation des BelegManagers ist unvollständig, das Programm, das PDF-Dateien "
                          "liest, fehlt oder lässt sich nicht starten. Installieren Sie das Programm erneut.");
}

QString ReceiptPicture::pdfFileRefusalText(const QString& reason, const QString& fileName)
{
    // The same on every road: the import cannot open the file, the print has none of its pages, the
    // preview none to show.
    if (reason == PdfPluginContract::endedKey)
        return QStringLiteral("Die Datei \"%1\" ließ sich nicht öffnen: das Programm, das sie las, wurde beendet, "
                              "bevor es fertig war. Versuchen Sie es erneut.")
            .arg(fileName);
    if (reason == PdfPluginContract::busyKey)
        return QStringLiteral("Die Datei \"%1\" ließ sich nicht rechtzeitig öffnen: ").arg(fileName) + busyText();
    const QString head = QStringLiteral("Die Datei \"%1\" lässt sich nicht öffnen: ").arg(fileName);
    if (reason == PdfPluginContract::missingKey)
        return head + missingHelperText();
    return head
        + withAdvice(QStringLiteral("sie zu laden braucht mehr Arbeitsspeicher oder Zeit, als eine PDF-Datei haben "
                                    "darf."),
            reprintAdvice());
}

void ReceiptPicture::takePdfRefusal(
    const QString& reason, int page, Refusal& refusal, PdfPictures::Page::Reading reading)
{
    // One verdict for every caller of the plug-in (the banners' too): a helper lost, or one the computer
    // was too busy for, fails, and is tried again; a page the helper's own reading of its pictures
    // refused is told as that reading is.
    const bool failed = PdfPluginContract::verdictOf(reason, reading) == PdfPluginContract::Verdict::Failed;
    const QString told = failed ? QString() : readingRefusal(reading, page);
    refusal = { told.isEmpty() ? pdfRefusalText(reason, QFileInfo(m_path).fileName(), page) : told, page };
    m_beyondBound = !failed && told.isEmpty();
    m_failed = failed;
    m_undrawn = !told.isEmpty() && reading == PdfPictures::Page::Reading::Undrawn;
}

QString ReceiptPicture::readingRefusal(PdfPictures::Page::Reading reading, int page) const
{
    const QString fileName = QFileInfo(m_path).fileName();
    const QString advice = reprintAdvice();
    using Reading = PdfPictures::Page::Reading;
    // Only the readings every caller refuses a page for are told.
    if (PdfPluginContract::verdictOf(QString(), reading) != PdfPluginContract::Verdict::Refused)
        return {};
    switch (reading) {
    case Reading::Read:
        break;
    case Reading::Hidden:
        return untrueText(PictureHeader::Truth::Hidden, page);
    case Reading::Damaged:
        return withAdvice(QStringLiteral("Die Datei \"%1\" ist beschädigt: welche Bilder ihre Seite %2 enthält, lässt "
                                         "sich nicht lesen. Eine Seite, deren Bilder unbekannt sind, liest der "
                                         "BelegManager nicht.")
                              .arg(fileName)
                              .arg(page),
            advice);
    case Reading::Undrawn:
        return withAdvice(undrawnText(fileName, page), advice);
    case Reading::Overlong:
    case Reading::Crowded:
        // Read no further than the reading's own bounds: what the page costs beyond them the engine's
        // bounds answer, in the plug-in's helper.
        break;
    }
    return {};
}

QString ReceiptPicture::pdfPageRefusal(int index, QSize rendered) const
{
    if (m_header.format() != "pdf")
        return {};
    const QString refused = readingRefusal(m_header.embedded(index).reading, index + 1);
    if (!refused.isEmpty())
        return refused;
    // The pictures the page is rendered from are decoded by the engine as far shrunk as the size the
    // road renders the page at allows: judged at that size and with the mask it decodes whole, told
    // at the size stored.
    const PictureHeader::EngineLoad load = m_header.engineLoad(index, rendered);
    if (!load.decoded.isValid())
        return {};
    if (pictureRefusal(load.decoded, QImage::Format_ARGB32, 0).isEmpty()
        && load.decodedBytes <= qint64(largestMegabytes) * 1048576)
        return {};
    return pictureRefusal(load.largest, QImage::Format_ARGB32, index + 1);
}

QSize ReceiptPicture::renderedSize(int index) const
{
    const QSize page = m_header.size(index);
    const QSize scaled = decodeSize(page);
    return scaled.isValid() ? scaled : page;
}

QSize ReceiptPicture::decodeSize(QSize size) const
{
    if (!size.isValid() || size.isEmpty() || !m_drawnSize.isValid() || m_drawnSize.isEmpty())
        return {};
    const QByteArray format = m_header.format();
    if (m_road == Road::Preview && (isScalable(format) || format == "jpeg" || format == "jpg")) {
        const QSize fitted = size.scaled(m_drawnSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        return fitted.width() < size.width() ? fitted : QSize();
    }
    if (m_road == Road::Print && isScalable(format)) {
        // The page may be turned to take the picture; the larger fit of both ways is drawn.
        const QSize upright = size.scaled(m_drawnSize, Qt::KeepAspectRatio);
        const QSize turned = size.scaled(m_drawnSize.transposed(), Qt::KeepAspectRatio);
        const QSize fitted = (upright.width() >= turned.width() ? upright : turned).expandedTo(QSize(1, 1));
        return fitted.width() < size.width() ? fitted : QSize();
    }
    return {};
}

QString ReceiptPicture::withAdvice(const QString& text, const QString& advice)
{
    // The same on every road: the preview's notice, the print's box and the import tell one text.
    return text + QLatin1Char(' ') + advice;
}

int ReceiptPicture::pageOf(int index) const
{
    return m_header.format() == "pdf" || m_header.count() > 1 ? index + 1 : 0;
}

QString ReceiptPicture::pictureRefusal(QSize size, QImage::Format format, int page) const
{
    if (!size.isValid() || size.isEmpty())
        return {};
    const qint64 bytes = PictureHeader::bytesNeeded(size, format);
    const bool tooManyPixels = qint64(size.width()) * size.height() > largestPixels;
    if (!tooManyPixels && bytes <= qint64(largestMegabytes) * 1048576)
        return {};
    const QString text = QStringLiteral("Die Datei \"%1\" enthält ein Bild von %2 Bildpunkten%3; das ist zu groß ")
                             .arg(QFileInfo(m_path).fileName(), sizeText(size), onPage(page));
    const QString advice = QStringLiteral(
        "Scannen Sie den Beleg mit einer geringeren Auflösung (zum Beispiel 300 dpi) und importieren Sie ihn erneut.");
    if (tooManyPixels)
        return withAdvice(text
                + QStringLiteral("(möglich sind höchstens %1 Millionen Bildpunkte, so viele wie eine A3-Seite mit "
                                 "600 dpi hat).")
                      .arg(largestPixels / 1'000'000),
            advice);
    return withAdvice(text
            + QStringLiteral("(es bräuchte %1 MB Arbeitsspeicher, möglich sind höchstens %2 MB).")
                  .arg(megabytesText(bytes), germanNumber(largestMegabytes)),
        advice);
}

QString ReceiptPicture::untrueText(PictureHeader::Truth truth, int page) const
{
    const QString fileName = QFileInfo(m_path).fileName();
    const QString advice = QStringLiteral("Speichern Sie das Bild als PNG oder JPEG und importieren Sie es erneut.");
    if (truth == PictureHeader::Truth::Hidden)
        return withAdvice(QStringLiteral("Die Datei \"%1\" enthält%2 ein Bild, dessen Größe sich vor dem Lesen nicht "
                                         "feststellen lässt. Ein Bild unbekannter Größe liest der BelegManager nicht.")
                              .arg(fileName, onPage(page)),
            advice);
    if (truth == PictureHeader::Truth::Contradicted)
        return withAdvice(QStringLiteral("Die Datei \"%1\" gibt ein Bild von %2 Bildpunkten an, enthält aber eines "
                                         "von %3 Bildpunkten. Ein Bild, dessen Größe nicht stimmt, liest der "
                                         "BelegManager nicht: was es kostet, wäre erst beim Lesen bekannt.")
                              .arg(fileName, sizeText(m_header.toldSize()), sizeText(m_header.foundSize())),
            advice);
    return withAdvice(QStringLiteral("Die Datei \"%1\" ist im Format %2, das die Größe seiner Bilder erst beim Lesen "
                                     "nennt. Ein Bild unbekannter Größe liest der BelegManager nicht.")
                          .arg(fileName, QString::fromLatin1(m_header.format().toUpper())),
        advice);
}

void ReceiptPicture::judge()
{
    if (!m_header.canRead())
        return;
    if (m_header.refusedPdfPage() > 0) {
        // The file could not be loaded: every road tells of the whole file, none of whose pages could be.
        takePdfRefusal(m_header.pdfRefusal(), m_header.refusedPdfPage(), m_fileRefusal);
        m_fileRefusal = { pdfFileRefusalText(m_header.pdfRefusal(), QFileInfo(m_path).fileName()), 0 };
        return;
    }
    if (m_header.truth() != PictureHeader::Truth::Told) {
        m_fileRefusal = { untrueText(m_header.truth()), 0 };
        return;
    }
    // A PDF's page is judged by the pictures it is rendered from too: the preview the page it shows, the
    // print each page as it prints it (in read()), the import every page.
    if (m_road == Road::Preview) {
        m_fileRefusal = { pdfPageRefusal(0, renderedSize(0)), 1 };
        m_undrawn = m_header.embedded(0).reading == PdfPictures::Page::Reading::Undrawn;
        if (m_fileRefusal.isEmpty())
            m_fileRefusal = { pictureRefusal(m_header.size(0), m_header.imageFormat(0), pageOf(0)), 1 };
        // A page that needs more than the budget can give is refused as one beyond the helper's bounds.
        if (m_fileRefusal.isEmpty() && isBeyondBudget(0, renderedSize(0))) {
            m_fileRefusal = { pdfBoundText(QFileInfo(m_path).fileName(), 1), 1 };
            m_beyondBound = true;
        }
        return;
    }
    // The print judges each page as it prints it; the import takes every picture of the file or none.
    if (m_road != Road::Import)
        return;
    const QString fileName = QFileInfo(m_path).fileName();
    const int count = m_header.count();
    if (count > largestPictureCount) {
        m_fileRefusal.text
            = QStringLiteral("Die Datei \"%1\" enthält %2 Bilder; mehr als %3 Seiten aus einer Datei kann "
                             "der BelegManager nicht übernehmen. Teilen Sie die Datei in mehrere Dateien "
                             "auf und importieren Sie diese einzeln.")
                  .arg(fileName, germanNumber(count), germanNumber(largestPictureCount));
        return;
    }
    qint64 pixels = 0;
    QSize largest;
    for (int index = 0; index < count; ++index) {
        m_fileRefusal = { pdfPageRefusal(index, renderedSize(index)), index + 1 };
        if (!m_fileRefusal.isEmpty())
            return;
        if (isBeyondBudget(index, renderedSize(index))) {
            m_fileRefusal = { pdfBoundText(fileName, index + 1), index + 1 };
            m_beyondBound = true;
            return;
        }
        const QSize size = m_header.size(index);
        if (!size.isValid())
            continue;
        m_fileRefusal = { pictureRefusal(size, m_header.imageFormat(index), pageOf(index)), index + 1 };
        if (!m_fileRefusal.isEmpty())
            return;
        // Each at most largestPixels: no overflow.
        pixels += qint64(size.width()) * size.height();
        if (!largest.isValid() || qint64(size.width()) * size.height() > qint64(largest.width()) * largest.height())
            largest = size;
    }
    if (pixels > largestFilePixels)
        m_fileRefusal.text
            = QStringLiteral("Die Datei \"%1\" enthält %2 Bilder von bis zu %3 Bildpunkten, zusammen %4 "
                             "Millionen Bildpunkte; mehr als %5 Millionen Bildpunkte (so viele wie %6 "
                             "farbige A4-Seiten mit 600 dpi) aus einer Datei kann der BelegManager nicht "
                             "übernehmen. Teilen Sie die Datei in mehrere Dateien auf oder scannen Sie mit "
                             "300 dpi: dann hat jede Seite nur ein Viertel der Bildpunkte.")
                  .arg(fileName, germanNumber(count), sizeText(largest), germanNumber((pixels + 999'999) / 1'000'000),
                      germanNumber(largestFilePixels / 1'000'000), germanNumber(largestFilePixels / (4961 * 7016)));
}

QImage ReceiptPicture::read(int index)
{
    m_pictureRefusal = Refusal();
    m_beyondBound = m_beyondBound && !m_fileRefusal.isEmpty();
    m_failed = m_failed && !m_fileRefusal.isEmpty();
    m_undrawn = m_undrawn && !m_fileRefusal.isEmpty();
    if (!m_header.canRead() || !m_fileRefusal.isEmpty() || index < 0 || index >= m_header.count())
        return {};
    // Each picture the road asks for is a look of its own; the first goes on from the file's judgement,
    // and the pictures passed on the way to one are part of its look.
    if (std::exchange(m_lookUsed, true) && !m_passing)
        m_look = QDeadlineTimer(m_lookMilliseconds);
    // The share of the picture read before is given back first: the road is done with it.
    m_share = PictureBudget::Share();
    if (!m_reader || index < m_next) {
        m_reader.reset();
        m_file = std::make_unique<QFile>(m_path);
        m_reader = std::make_unique<QImageReader>(m_file.get());
        m_next = 0;
    }
    // A TIFF's reader stays on its page until told to jump; a reader that cannot jump (a GIF) goes on
    // to the next picture by itself and reads its way there, each picture passed judged and taking its
    // share.
    const bool jumped = m_header.count() > 1 && m_reader->jumpToImage(index);
    if (!jumped && index > m_next) {
        while (m_next < index) {
            const int passing = m_next;
            m_passing = true;
            const bool passed = !read(passing).isNull() || !isRefused();
            m_passing = false;
            if (!passed)
                return {};
            m_share = PictureBudget::Share();
            // A picture that cannot be passed ends the way there.
            if (m_next == passing)
                return {};
        }
    }
    // The size the header judged; a picture it did not judge is told by the reader now on it (a format
    // whose reader tells truly). One whose size is not known is not decoded.
    QSize size = m_header.size(index);
    QImage::Format format = m_header.imageFormat(index);
    if (!size.isValid()) {
        size = PictureHeader::readerSize(*m_reader);
        format = m_reader->imageFormat();
    }
    if (!size.isValid())
        return {};
    m_pictureRefusal = { pictureRefusal(size, format, pageOf(index)), index + 1 };
    const QSize scaled = decodeSize(size);
    if (m_pictureRefusal.isEmpty())
        m_pictureRefusal = { pdfPageRefusal(index, scaled.isValid() ? scaled : size), index + 1 };
    if (m_pictureRefusal.isEmpty() && isBeyondBudget(index, scaled.isValid() ? scaled : size)) {
        m_pictureRefusal = { pdfBoundText(QFileInfo(m_path).fileName(), index + 1), index + 1 };
        m_beyondBound = true;
        return {};
    }
    if (!m_pictureRefusal.isEmpty())
        return {};
    qint64 decoded
        = std::max(PictureHeader::bytesNeeded(size, format), PictureHeader::bytesNeeded(size, m_reader->imageFormat()));
    if (scaled.isValid()) {
        m_reader->setScaledSize(scaled);
        decoded = isScalable(m_header.format()) ? PictureHeader::bytesNeeded(scaled, QImage::Format_ARGB32)
                                                : PictureHeader::bytesNeeded(jpegDecodeSize(size, scaled), format);
    }
    const qint64 engine = engineBytes(index, scaled.isValid() ? scaled : size);
    // The PDF plug-in's helper draws the page within the memory the share holds for the engine.
    if (engine > 0)
        m_file->setProperty(PdfPluginContract::pageMemoryProperty, engine);
    PdfPluginContract::setLookDeadline(m_file.get(), m_look);
    m_share = PictureBudget::take(roadBytes(m_road, decoded, size, m_drawnSize, engine), decoded, m_look);
    // Where the look's deadline passed while others held the budget, the computer was too busy: told
    // so, and tried again at the next look.
    if (!m_share.isHeld()) {
        const int page = pageOf(index);
        const QString fileName = QFileInfo(m_path).fileName();
        m_pictureRefusal = { page > 0
                ? pdfRefusalText(PdfPluginContract::busyKey, fileName, page)
                : QStringLiteral("Die Datei \"%1\" konnte nicht rechtzeitig dargestellt werden: ").arg(fileName)
                    + busyText(),
            index + 1 };
        m_failed = true;
        return {};
    }
    QImage image = m_reader->read();
    m_next = index + 1;
    // Qt's TIFF reader reads no page at all once one gave no picture: the pages after it are read by a
    // reader of their own, which jumps to them.
    if (image.isNull() && jumped && (m_header.format() == "tif" || m_header.format() == "tiff"))
        m_reader.reset();
    toEightBitsAChannel(image);
    // The PDF plug-in tells why it did not read a page on the file ("Refused: 2"), and the reading of
    // its pictures that refused it where the helper's did: the reader's text keeps the first page it
    // was told of.
    const PdfPluginContract::Refusal refusal = image.isNull() && m_header.format() == "pdf"
        ? PdfPluginContract::refusalOf(m_file->property(PdfPluginContract::refusalProperty).toString())
        : PdfPluginContract::Refusal();
    if (!refusal.isEmpty()) {
        takePdfRefusal(refusal.reason, refusal.page, m_pictureRefusal,
            PdfPictures::Page::Reading(m_file->property(PdfPluginContract::refusalReadingProperty).toInt()));
        return image;
    }
    // A PDF page that came without a picture and without a word is told all the same, as one to be
    // tried again: no road leaves it blank and silent.
    if (image.isNull() && m_header.format() == "pdf") {
        m_pictureRefusal = { pdfRefusalText(QString(), QFileInfo(m_path).fileName(), index + 1), index + 1 };
        m_failed = true;
        return image;
    }
    // Qt's reader refuses a picture beyond its limit: told as too large, not as no picture.
    if (image.isNull() && decoded > qint64(QImageReader::allocationLimit()) * 1048576)
        m_pictureRefusal = { QStringLiteral("Die Datei \"%1\" enthält ein Bild von %2 Bildpunkten%3; das ist zu groß "
                                            "(es bräuchte %4 MB Arbeitsspeicher, möglich sind höchstens %5 MB).")
                                 .arg(QFileInfo(m_path).fileName(), sizeText(size), onPage(pageOf(index)),
                                     megabytesText(decoded), germanNumber(QImageReader::allocationLimit())),
            index + 1 };
    return image;
}
