// Printing and export of the widget's document: the print jobs and the shown document go to the
// page loop of a print run (printer, PDF file or PNG files); the RTF export.
#include "printenginewidget.h"

#include "crossplatformapi.h"
#include "frbuserif.h"
#include "layoutengine.h"
#include "outputfile.h"
#include "pageitem.h"
#include "pagerenderer.h"
#include "printoutput.h"
#include "printrun.h"
#include "renderingdeviceqt.h"
#include "rtfexport.h"
#include "stringfunctions.h"

#include <QCoreApplication>
#include <QHash>
#include <QMessageBox>
#include <QPrinter>

#include <memory>

namespace PeQt {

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
    PrintRun::preparePrinter(*printer);
    PrintJobOptions printOptions(options);
    printOptions.setPrinter(printer);
    if (displayDocumentWithNewOptions(units, printOptions) == 0)
        return FrbPrintResultInfo();
    for (int index = 0; index < m_pageRenderer->pageItemCount(); ++index) {
        PageItem* page = m_pageRenderer->getPage(index + 1);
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
    // The file takes the road of the print outputs: a name judged once, a file written beside the
    // file it replaces and moved onto it.
    OutputFile output(QString::fromLocal8Bit(fileName.c_str()), runFolderOwner());
    if (!output.isOpen()) {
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
    if (!output.commit(QByteArrayView(text.data(), qsizetype(text.size())))) {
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
    scene->setPrintOnly(true);
    // The layout of the shown pages serves when it is what the printer's options would lay out: the
    // data manager is not asked for the same pages again.
    if (borrowShownLayout(*scene, *m_pageRenderer, m_renderUnitList))
        return scene;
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
    QPrinter& printer = *qtParam->printer();
    const DisplayOptions keptOptions = m_pageRenderer->options();
    PrintJobOptions jobOptions(options);

    PrintRun::preparePrinter(printer);
    jobOptions.setPrinter(&printer);
    // A run that gives the display its options back lays the pages out for the printer in a scene
    // of its own: the shown pages stay as they are and need no second layout after the run. That
    // scene builds each page when it comes to be printed.
    std::unique_ptr<PageRenderer> printScene;
    if (restoreDisplayOptions && !(DisplayOptions(jobOptions) == keptOptions)) {
        // A field edited in the preview has asked for the pages to be laid out again with its value:
        // that happens first, so that the printer's scene may take the shown layout as it now is.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        printScene = layoutForPrinter(jobOptions);
    } else
        setOptions(jobOptions);

    PrintRun run(
        printScene ? *printScene : *m_pageRenderer, printScene != nullptr, printer, jobOptions, useDocumentIndex);
    if (restoreDisplayOptions)
        run.setRestoreDisplay([this, &keptOptions] { setOptions(keptOptions); });
    return run.exec(ui);
}

} // namespace PeQt
