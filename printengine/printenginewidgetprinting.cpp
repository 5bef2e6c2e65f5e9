// Printing and export of the widget's document: the page loop onto a printer, a PDF file or PNG
// files, and the RTF export.
#include "printenginewidget.h"

#include "crossplatformapi.h"
#include "frbuserif.h"
#include "layoutengine.h"
#include "pageitem.h"
#include "pagerenderer.h"
#include "printerhelpers.h"
#include "renderingdeviceqt.h"
#include "rtfexport.h"
#include "stringfunctions.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsView>
#include <QHash>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QSaveFile>
#include <QScopeGuard>

#include <memory>

namespace PeQt {

namespace {

bool isPdfName(const QString& fileName)
{
    return fileName.endsWith(QLatin1String("pdf"), Qt::CaseInsensitive);
}

// The file of one page of a PNG run: every ".png" of the name becomes "_<n>.png"; a name
// without it gets "_<n>" before its suffix, or "_<n>.png" when it has none.
QString pngPageFileName(const QString& outputName, int pageInDocument)
{
    const QString number = QStringLiteral("_") + QString::number(pageInDocument);
    if (outputName.contains(QLatin1String(".png"))) {
        QString name = outputName;
        name.replace(QLatin1String(".png"), number + QStringLiteral(".png"));
        return name;
    }
    const QFileInfo info(outputName);
    const QString suffix = info.suffix();
    if (suffix.isEmpty())
        return outputName + number + QStringLiteral(".png");
    return outputName.left(outputName.size() - suffix.size() - 1) + number + QLatin1Char('.') + suffix;
}

// The printer takes the whole page; an A3 sheet carries two pages side by side in landscape. A PDF
// file or an image is the paper itself: it gets no margins, so that the pages keep the positions of
// the layout (the margins that fitting a page to a real printer subtracts are those of its device).
bool preparePrinter(QPrinter* printer)
{
    printer->setFullPage(true);
    if (printer->outputFormat() == QPrinter::PdfFormat)
        printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    const bool a3 = printer->pageLayout().pageSize().id() == QPageSize::A3;
    printer->setPageOrientation(a3 ? QPageLayout::Landscape : QPageLayout::Portrait);
    return a3;
}

// Real printers close their spooled job and open the next one; a PDF file cannot be restarted
// without losing what it holds, so it goes on on a new page instead.
bool isRealPrinter(const QPrinter* printer)
{
    return printer->outputFormat() == QPrinter::NativeFormat;
}

} // namespace

FrbPrintResultInfo PrintEngineWidget::execPrintJob(PrintEngineDependendParam* param, const PrintJobOptions& options,
    FrbUserIFAndAcknowledge& ui, const QList<PrintJobData>& jobs)
{
    auto* qtParam = dynamic_cast<PeQtParam*>(param);
    if (!qtParam || !qtParam->printer())
        return FrbPrintResultInfo();
    if (ui.userIF)
        ui.userIF->reportProgress("", 0, 0, 0, 0);
    QList<RenderUnit> units;
    QHash<QString, int> jobOfFile;
    int jobNumber = 0;
    for (const PrintJobData& job : jobs) {
        ++jobNumber;
        for (const RenderUnit& unit : job.getRenderUnitList()) {
            units.append(unit);
            jobOfFile.insert(unit.getFrbFileName(), jobNumber);
        }
    }
    // The jobs are laid out for the printer at once, so that the page loop finds the options in
    // place and the document numbers set below stay on the pages it prints.
    QPrinter* printer = qtParam->printer();
    preparePrinter(printer);
    PrintJobOptions printOptions(options);
    printOptions.setPrinter(printer);
    if (displayDocumentWithNewOptions(units, printOptions) == 0)
        return FrbPrintResultInfo();
    for (int index = 0; index < m_pageRenderer->pageItemCount(); ++index) {
        auto* page = const_cast<PageItem*>(m_pageRenderer->getPage(index + 1));
        if (!page)
            continue;
        const RenderUnit* unit = m_pageRenderer->renderUnitOfPage(index);
        page->setProperty("documentIndex", unit ? jobOfFile.value(unit->getFrbFileName(), 0) : 0);
    }
    return printActiveDocumentToOutputDevice(param, options, ui, false, true);
}

FrbPrintResultInfo PrintEngineWidget::printActiveDocument(
    PrintEngineDependendParam* param, const PrintJobOptions& options, FrbUserIFAndAcknowledge& ui)
{
    if (options.outputDevice() != PrintJobOptions::RtfFile)
        return printActiveDocumentToOutputDevice(param, options, ui, true, false);
    auto* rtfParam = dynamic_cast<PrintEngineRtfParam*>(param);
    if (!rtfParam)
        return FrbPrintResultInfo();

    PrintEngineDocumentQt shown("");
    shown.push_back(rtfParam->doc());
    shown.back().setPrintRange(1, m_pageRenderer->pageCount());

    const std::string fileName = CrossPlatformApi::toNativeFileName(rtfParam->filename());
    const QString displayedName = StringFunctions::fromCp1252(rtfParam->filename());
    auto reportWriteError = [this, &displayedName] {
        QMessageBox::information(this, tr("Fehler beim Exportieren"),
            QStringLiteral("Die Ausgabedatei: ") + displayedName + QStringLiteral(" kann nicht geschrieben werden."),
            QMessageBox::Ok, QMessageBox::NoButton);
    };
    QSaveFile output(QString::fromLocal8Bit(fileName.c_str()));
    if (fileName.empty() || !output.open(QIODevice::WriteOnly)) {
        reportWriteError();
        return FrbPrintResultInfo();
    }

    PrintEngineDocumentQt exported("");
    for (const PrintEngineDocPartQt& source : shown) {
        PrintEngineDocPartQt part(nullptr, RenderUnitContext(), SexNone, nullptr);
        part.setFileName(source.getFrbFileName());
        part.setcontext(source.getFrbContext());
        part.setSex(source.getSex());
        part.setPrintRange(source.getStartPage(), source.getEndPage());
        part.setDisplayName(source.getDisplayName());
        part.setDocPageNum(source.getDocPageNum());
        part.setFormPageNum(source.getFormPageNum());
        part.setAdjustment(QPoint(0, 0));
        exported.push_back(part);
    }

    // The exporter does not own its rendering device: both go at the end of this run.
    auto device = std::make_unique<RenderingDeviceQt>(1);
    int pages = 0;
    std::string text;
    {
        RtfExport exporter(device.get());
        exporter.setRootNode(m_rootNode);
        pages = exporter.loadDocument(exported);
        exporter.getRtfText(text);
    }
    if (output.write(text.data(), qint64(text.size())) != qint64(text.size()) || !output.commit()) {
        reportWriteError();
        return FrbPrintResultInfo();
    }
    FrbPrintResultInfo result;
    result.setPrintedPagesCount(pages);
    result.setReturnCode(pages != 0 ? FrbPrintOk : FrbPrintNoPages);
    return result;
}

std::unique_ptr<PageRenderer> PrintEngineWidget::layoutForPrinter(const DisplayOptions& options)
{
    auto scene = std::make_unique<PageRenderer>(m_linkResolver, this);
    // Nothing looks items up by position in a scene that is only printed page by page.
    scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    scene->setHoverCursor(m_pageRenderer->hoverCursor());
    scene->setHoverBrush(m_pageRenderer->hoverBrush());
    scene->setTextEditCursor(m_pageRenderer->textEditCursor());
    scene->setTextEditBrush(m_pageRenderer->textEditBrush());
    scene->setTextEditHoverBrush(m_pageRenderer->textEditHoverBrush());
    scene->setDebugMode(m_pageRenderer->debugMode());
    scene->setTestMode(m_pageRenderer->getTestMode());
    scene->setRootNode(m_rootNode);
    scene->applyNewOptionsNeedRerendering(options);
    if (m_pageRenderer->isActive()) {
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(scene.get(), &activate);
    }
    // Its pages are built one at a time, each just before it is printed, and dropped after it.
    scene->setKeepShapedLines(true);
    if (!scene->layout(m_renderUnitList, false)) {
        const std::string error = scene->getLayoutEngine()->getPrintInterface().getLastError();
        if (!error.empty()) {
            showQueuedMessageBox(QStringLiteral("Fehler beim Rendern"),
                QStringLiteral("Es ist ein Fehler aufgetreten:\n") + StringFunctions::fromCp1252(error));
        }
    }
    return scene;
}

FrbPrintResultInfo PrintEngineWidget::printActiveDocumentToOutputDevice(PrintEngineDependendParam* param,
    const PrintJobOptions& options, FrbUserIFAndAcknowledge& ui, bool restoreDisplayOptions, bool useDocumentIndex)
{
    auto* qtParam = dynamic_cast<PeQtParam*>(param);
    if (!qtParam || !qtParam->printer())
        return FrbPrintResultInfo();
    QPrinter* printer = qtParam->printer();
    const DisplayOptions keptOptions = m_pageRenderer->options();
    PrintJobOptions jobOptions(options);

    const bool a3 = preparePrinter(printer);
    jobOptions.setPrinter(printer);
    // A run that gives the display its options back lays the pages out for the printer in a scene
    // of its own: the shown pages stay as they are and need no second layout after the run.
    std::unique_ptr<PageRenderer> printScene;
    if (restoreDisplayOptions && !(DisplayOptions(jobOptions) == keptOptions))
        printScene = layoutForPrinter(jobOptions);
    else
        setOptions(jobOptions);
    PageRenderer* const scene = printScene ? printScene.get() : m_pageRenderer;

    const QString outputName = printer->outputFileName();
    const bool pdfOutput = printer->outputFormat() == QPrinter::PdfFormat;
    const bool pngMode = pdfOutput && !isPdfName(outputName);
    // The image of a page has that page's size and orientation; it is made anew when the size changes.
    QImage image;
    QPaintDevice* device = pngMode ? static_cast<QPaintDevice*>(&image) : static_cast<QPaintDevice*>(printer);
    QStringList writtenImages;

    // The scene laid out for this run alone builds each page when it comes to be printed: only one page's
    // items (and the shaped lines of its texts) are alive at a time.
    const bool pageByPage = printScene != nullptr;
    const int count = pageByPage ? scene->pageCount() : scene->pageItemCount();
    auto pageOf = [&](int p) {
        if (pageByPage)
            scene->showPages(p, p);
        return const_cast<PageItem*>(scene->getPage(pageByPage ? 1 : p));
    };
    const int from = std::max(printer->fromPage(), 1);
    const int to = printer->toPage() != 0 && printer->toPage() < count ? printer->toPage() : count;

    QList<int> documentOfPage(std::max(count, 0) + 1, 0);
    {
        int previous = -1;
        int counter = 0;
        for (int p = from; p <= to; ++p) {
            const PageItem* page = scene->getPage(p);
            const int index = useDocumentIndex && page ? page->property("documentIndex").toInt() : 1;
            if (index != previous)
                ++counter;
            previous = index;
            documentOfPage[p] = counter;
        }
    }
    const int lastDocument = to == count && count > 0 ? documentOfPage[count] : 0;

    // While one page of the range is rendered, the others are hidden: they are hidden once here
    // and only the page being rendered is shown, so that each rendering walks that page's items
    // only. All of them are shown again when the run ends, however it ends.
    QList<QPointer<PageItem>> hiddenPages;
    for (int p = from; p <= to; ++p) {
        auto* item = const_cast<PageItem*>(scene->getPage(p));
        if (item && item->isVisible()) {
            item->hide();
            hiddenPages.append(item);
        }
    }
    auto showHiddenPages = qScopeGuard([&hiddenPages] {
        for (const QPointer<PageItem>& item : std::as_const(hiddenPages)) {
            if (item)
                item->show();
        }
    });

    QPainter painter;
    int answer = 0;
    int pagesPrinted = 0;
    int pagesSinceRestart = 0;
    bool pendingNewPage = false;
    // Whether this run has begun writing the PDF file: only then is a file at the output path its own.
    bool outputStarted = false;
    bool failed = false;
    bool cancelled = false;

    auto finish = [&](E_FrbPrintResult code, int pagesCount) {
        FrbPrintResultInfo result;
        result.setPrintedPagesCount(pagesCount);
        result.setReturnCode(code);
        return result;
    };
    // A run that did not end well leaves no file that looks complete.
    auto discardOutput = [&] {
        if (painter.isActive())
            painter.end();
        if (pngMode) {
            for (const QString& name : std::as_const(writtenImages))
                QFile::remove(name);
        } else if (pdfOutput && outputStarted && !outputName.isEmpty()) {
            QFile::remove(outputName);
        }
    };
    auto cancelRun = [&] {
        abortPrinter(printer);
        discardOutput();
        showHiddenPages.dismiss();
        for (const QPointer<PageItem>& item : std::as_const(hiddenPages)) {
            if (item)
                item->show();
        }
        if (restoreDisplayOptions)
            setOptions(keptOptions);
        return finish(FrbPrintNotDone, pagesPrinted);
    };

    for (int p = from; p <= to; ++p) {
        PageItem* const page = pageOf(p);
        if (!page)
            continue;
        const bool landscapePage = page->pageLayout() == Qt::Horizontal;
        if (!a3)
            printer->setPageOrientation(landscapePage ? QPageLayout::Landscape : QPageLayout::Portrait);

        const int document = documentOfPage[p];
        int pageInDocument = 0;
        int pagesOfDocument = 0;
        int lastPageOfDocument = p;
        for (int q = from; q <= to; ++q) {
            if (documentOfPage[q] != document)
                continue;
            ++pagesOfDocument;
            if (q <= p)
                ++pageInDocument;
            lastPageOfDocument = std::max(lastPageOfDocument, q);
        }
        const bool odd = pageInDocument % 2 == 1;
        const bool selectionOdd = a3 ? (pageInDocument % 4 == 1 || pageInDocument % 4 == 2) : odd;
        const int selection = jobOptions.pageSelection();
        if ((selection == PrintJobOptions::EvenPages && selectionOdd)
            || (selection == PrintJobOptions::OddPages && !selectionOdd))
            continue;

        if (ui.userIF) {
            const QByteArray name = page->property("displayName").toString().toLatin1();
            if (ui.userIF->reportProgress(name.constData(), pageInDocument, pagesOfDocument, document, lastDocument)
                == 1) {
                cancelled = true;
                break;
            }
            if (ui.acknowledgeMode == 2) {
                if (pageInDocument == 1)
                    answer = ui.userIF->acknowledgePage(name.constData(), pageInDocument, pagesOfDocument);
            } else if (ui.acknowledgeMode == 1) {
                if (a3 && odd)
                    answer = 0;
                else
                    answer = ui.userIF->acknowledgePage(name.constData(), pageInDocument, pagesOfDocument);
            }
            if (answer == 1 && ui.acknowledgeMode == 2)
                answer = 2;
            if (answer == 1)
                continue;
            if (answer == 2) {
                p = lastPageOfDocument;
                continue;
            }
            if (answer == 3) {
                cancelled = true;
                break;
            }
            if (answer == 4)
                ui.acknowledgeMode = 0;
        }

        // The output begins with the first page that is printed: a run that prints nothing leaves a
        // file at the output path as it was.
        if (pngMode) {
            const QSize pageSize = printer->pageLayout().fullRectPixels(printer->resolution()).size();
            if (image.size() != pageSize) {
                if (painter.isActive())
                    painter.end();
                image = QImage(pageSize, QImage::Format_ARGB32);
            }
        }
        if (!painter.isActive()) {
            if (!painter.begin(device)) {
                failed = true;
                break;
            }
            outputStarted = outputStarted || !pngMode;
        }

        bool newSheet = false;
        if (ui.acknowledgeMode == 2)
            newSheet = pageInDocument != 1 && (!a3 || odd);
        else if (ui.acknowledgeMode != 1)
            newSheet = p > from && pagesPrinted > 0 && (!a3 || odd);
        if (!pngMode && (newSheet || pendingNewPage)) {
            printer->newPage();
            pendingNewPage = false;
        }
        if (pngMode)
            image.fill(Qt::white);

        QRect target = printer->pageLayout().fullRectPixels(printer->resolution());
        target.moveTo(0, 0);
        if (a3) {
            const int half = int(target.width() * 0.5);
            target = QRect(odd ? 0 : half, 0, half, int(target.height()));
        }
        if (jobOptions.imageMode() != LayoutEngineOptions::NoImages) {
            QRectF paintRect = printer->pageLayout().paintRect(QPageLayout::Millimeter);
            if (landscapePage)
                paintRect.setSize(paintRect.size().transposed());
            const QMarginsF margins = printer->pageLayout().margins(QPageLayout::Millimeter);
            paintRect.adjust(margins.left(), margins.top(), -margins.right(), -margins.bottom());
            paintRect
                = QRectF(paintRect.x() * 100, paintRect.y() * 100, paintRect.width() * 100, paintRect.height() * 100);
            const QRect items = scene->getPrintableItemsRect(page).translated(paintRect.topLeft()).toRect();
            if (!paintRect.contains(QRectF(items))) {
                const QMargins pixels = printer->pageLayout().marginsPixels(printer->resolution());
                const QPoint corner = target.topLeft();
                target = target.marginsRemoved(pixels);
                target.moveTo(a3 ? corner : QPoint(0, 0));
            }
        }
        const QRectF source = page->mapRectToScene(page->boundingRect());

        const bool wasHidden = hiddenPages.contains(page);
        page->show();
        const bool printerLandscape = printer->pageLayout().orientation() == QPageLayout::Landscape;
        if (a3 || printerLandscape == landscapePage) {
            scene->renderPage(&painter, target, source, page);
        } else {
            painter.save();
            painter.translate(target.bottomLeft());
            painter.scale(1.4142857142857144, 1.4142857142857144);
            painter.rotate(-90);
            scene->renderPage(&painter, target, source, page);
            painter.restore();
        }
        if (wasHidden)
            page->hide();

        if (pngMode) {
            const QString name = pngPageFileName(outputName, pageInDocument);
            if (!image.save(name)) {
                failed = true;
                break;
            }
            if (!writtenImages.contains(name))
                writtenImages.append(name);
        }
        ++pagesPrinted;
        ++pagesSinceRestart;

        bool restart = false;
        if (ui.acknowledgeMode == 2)
            restart = pageInDocument == pagesOfDocument && document != lastDocument;
        else if (ui.acknowledgeMode == 1)
            restart = p != to && !(a3 && odd);
        else if (!pngMode && printerDuplex(*printer) != QPrinter::DuplexNone && pageInDocument == pagesOfDocument && odd
            && document != lastDocument && !a3)
            printer->newPage();
        if (restart && !pngMode) {
            if (isRealPrinter(printer)) {
                painter.end();
                painter.begin(printer);
                pagesSinceRestart = 0;
            } else {
                pendingNewPage = true;
            }
        }
    }

    if (cancelled)
        return cancelRun();
    if (failed) {
        discardOutput();
        if (restoreDisplayOptions)
            setOptions(keptOptions);
        return finish(FrbPrintNotDone, pagesPrinted);
    }
    if (restoreDisplayOptions)
        setOptions(keptOptions);
    if (ui.userIF && ui.userIF->reportProgress("title", 1, 1, 1, 1) == 1)
        return cancelRun();
    if (pagesSinceRestart == 0 && painter.isActive()) {
        // Nothing was painted since the last job began: that job is dropped.
        abortPrinter(printer);
        if (pagesPrinted == 0)
            discardOutput();
    }
    if (painter.isActive() && !painter.end())
        failed = true;
    if (pdfOutput && !pngMode && pagesPrinted > 0 && (failed || printer->printerState() == QPrinter::Error)) {
        discardOutput();
        return finish(FrbPrintNotDone, pagesPrinted);
    }
    return finish(count != 0 ? FrbPrintOk : FrbPrintNoPages, count);
}

} // namespace PeQt
