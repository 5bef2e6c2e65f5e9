// The commands of the receipt manager's window: the slots its bars and start screen trigger.
#include "belegmanager.h"
#include "bmdesktop.h"
#include "bmdetailview.h"
#include "bmimportprogress.h"
#include "bmmaintablesortfilterproxy.h"
#include "bmmainwindow.h"
#include "bmmessage.h"
#include "bmsettingsdialog.h"
#include "crossplatformapi.h"
#include "dcdocasset.h"
#include "dcdocbeleg.h"
#include "dcdocconverterjson.h"
#include "dcdocviewmodel.h"
#include "imageprinter.h"
#include "imagesprinter.h"
#include "outputfile.h"
#include "pdfconverter.h"
#include "receiptfileimport.h"
#include "stringfunctions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QPrinter>
#include <QTableView>

DcDocument* BMMainWindow::findUntouchedNewReceipt() const
{
    DcDocViewModel* receipts = m_core->docManager()->viewModel(BelegManager::ReceiptModel);
    if (!receipts)
        return nullptr;
    for (DcDocument* document : receipts->documents()) {
        if (document->isUntouchedNew())
            return document;
    }
    return nullptr;
}

DcDocBeleg* BMMainWindow::createReceipt()
{
    auto* receipt = static_cast<DcDocBeleg*>(m_core->docManager()->createDocument(DcDocument::DocTypeBeleg));
    if (!receipt)
        return nullptr;
    receipt->initNew();
    receipt->setName(QStringLiteral("Neuer Beleg"));
    m_core->docManager()->addDocument(receipt);
    return receipt;
}

void BMMainWindow::slot_belegNeuEiner()
{
    DcDocument* receipt = findUntouchedNewReceipt();
    if (receipt) {
        const int answer = BMMessage::show(this, QStringLiteral("Neuer Beleg"),
            QStringLiteral("Es wurden bereits neue Belege ohne Daten angelegt<br>(erkennbar an dem *)<br>Möchten Sie "
                           "dennoch einen weiteren Beleg anlegen?"),
            BMMessage::QuestionYesNo);
        if (answer == BMMessage::Yes)
            receipt = nullptr;
    }
    if (!receipt)
        receipt = createReceipt();
    m_filter.reset();
    sortTable(true);
    selectDocument(receipt);
    showDetailView(true);
}

void BMMainWindow::slot_belegNeuEinerAction()
{
    slot_belegNeuEiner();
}

void BMMainWindow::slot_belegNeuMehrereAction()
{
    const QStringList files = BMDesktop::openFiles(
        this, QStringLiteral("Wählen Sie Ihre Belege"), QStringLiteral("/"), BMDesktop::documentFilter(), true);
    QCoreApplication::processEvents();
    if (files.isEmpty())
        return;
    BMImportProgress progress(
        QStringLiteral("Belege werden eingelesen"), QStringLiteral("Abbrechen"), int(files.size()), this);
    progress.show();
    QCoreApplication::processEvents();
    m_importProgress = &progress;
    DcDocBeleg* last = nullptr;
    int done = 0;
    for (const QString& file : files) {
        if (DcDocBeleg* receipt = importFile(nullptr, file))
            last = receipt;
        progress.setFilesDone(++done);
        QCoreApplication::processEvents();
        // "Abbrechen" while a file was converted stops here, after that file.
        if (progress.cancelRequested())
            break;
    }
    m_importProgress = nullptr;
    progress.hide();
    QCoreApplication::processEvents();
    m_filter.reset();
    sortTable(true);
    selectDocument(last);
    if (last)
        showDetailView(true);
}

DcDocBeleg* BMMainWindow::importFile(DcDocBeleg* receipt, const QString& path)
{
    PdfConverter converter;
    if (m_importProgress)
        connect(&converter, &PdfConverter::progressMakePdf, m_importProgress, &BMImportProgress::showPageProgress);
    const QString pdf = converter.makePdf({ path }, QString());
    if (pdf.isEmpty()) {
        BMMessage::show(this, QStringLiteral("Fehler beim Erzeugen des Beleg Dokuments"), converter.failureText(),
            BMMessage::Warning);
        return nullptr;
    }
    DcDocManager* manager = m_core->docManager();
    QString errorText;
    bool othersSaved = false;
    if (!commitBeforeImport(manager, path, othersSaved, errorText)) {
        QFile::remove(pdf);
    } else {
        // A new receipt is made once what was pending is stored: it belongs to this file alone.
        DcDocBeleg* target = receipt ? receipt : createReceipt();
        if (!target) {
            QFile::remove(pdf);
            return nullptr;
        }
        const QString name = QFileInfo(pdf).completeBaseName();
        target->setName(name);
        if (attachImportedPdf(manager, target, pdf, name, path, othersSaved, errorText)) {
            tellPagesNotTaken(this, converter.notTakenText());
            return target;
        }
        // A receipt made for the file would stay behind empty; it was never stored.
        if (!receipt)
            manager->deleteDocument(target);
    }
    BMMessage::show(this, QStringLiteral("Fehler beim Erzeugen des Beleg Dokuments"), errorText, BMMessage::Warning);
    return nullptr;
}

void BMMainWindow::setSelectedLinked(bool linked)
{
    const QModelIndexList rows = m_tableView->selectionModel()->selectedRows();
    QList<QPersistentModelIndex> persistent;
    for (const QModelIndex& index : rows)
        persistent.append(QPersistentModelIndex(index.sibling(index.row(), DcDocViewModel::LinkColumn)));
    for (const QPersistentModelIndex& index : std::as_const(persistent)) {
        if (index.isValid())
            m_proxy->setData(index, linked, Qt::EditRole);
    }
}

void BMMainWindow::slot_belegVerknuepfen()
{
    setSelectedLinked(true);
}

void BMMainWindow::slot_belegEntknuepfen()
{
    setSelectedLinked(false);
}

void BMMainWindow::slot_belegBearbeiten()
{
    showDetailView(!isDetailViewVisible());
}

void BMMainWindow::slot_belegLoeschen()
{
    const QList<DcDocument*> documents = selectedDocuments();
    if (documents.isEmpty())
        return;
    const QString text = documents.size() == 1
        ? QStringLiteral("Es wurde ein Beleg ausgewählt, möchten Sie diesen wirklich löschen?")
        : QStringLiteral("Es wurden %1 Belege selektiert, möchten Sie diese wirklich löschen?").arg(documents.size());
    if (BMMessage::show(this, QStringLiteral("Löschen bestätigen"), text, BMMessage::QuestionYesNoNoDefault)
        != BMMessage::Yes) {
        // The receipts kept are shown as before: a typed date that is no date stays with the user,
        // with the tip the box covered. Deleted ones take it with them.
        validateDetailPage();
        return;
    }
    // Clearing the selection saves the detail page it closes; one box for the click.
    BMMessage::SaveAction action;
    int first = 0;
    int last = 0;
    selectedRowRange(first, last);
    // The detail page lets go of the receipts and saves what was typed. When that save failed it has
    // told why, and the deletion stays pending with the edits: a second save would only wait for the
    // database again within the same click.
    const bool saved = !isDetailViewVisible() || m_detailView->closeView();
    selectDocuments({});
    DcDocManager* manager = m_core->docManager();
    for (DcDocument* document : documents)
        manager->deleteDocument(document);
    // A failed save keeps the deletion pending; the receipts stay out of the table.
    if (saved)
        BMMessage::saveChanges(this, manager);
    // Deleted receipts leave the table once the filter runs again.
    m_proxy->filterChanged();
    if (!selectRow(first) && first > 0)
        selectRow(first - 1);
    if (m_tableView->selectionModel()->selectedRows().isEmpty()) {
        slot_tableSelectionChanged();
        showDetailView(false);
    }
}

void BMMainWindow::slot_belegDrucken()
{
    const QList<DcDocAsset*> assets = selectedAssets();
    if (assets.isEmpty()) {
        BMMessage::show(this, QStringLiteral("Belege drucken"),
            QStringLiteral("Die ausgewählten Belege enthalten keine Dokumente.\nDer Druckvorgang wird abgebrochen."),
            BMMessage::Information);
        return;
    }
    int pages = 0;
    for (DcDocAsset* asset : assets)
        pages += ImagesPrinter::pageCount(asset->filePath());
    QPrinter printer(QPrinter::ScreenResolution);
    const bool single = assets.size() == 1;
    if (!BMDesktop::print(&printer, 1, pages, single))
        return;
    QList<ReceiptPicture::Refusal> refused;
    {
        // The job ends before anything is said about it.
        ImagePrinter imagePrinter(&printer);
        bool first = true;
        for (DcDocAsset* asset : assets) {
            imagePrinter.printFile(asset->filePath(), first, single);
            first = false;
        }
        refused = imagePrinter.refusals();
    }
    if (refused.isEmpty())
        return;
    // A page refused leaves its sheet empty; a file none of whose pages could be printed, one sheet.
    QStringList texts;
    int pagesLeft = 0;
    int filesLeft = 0;
    for (const ReceiptPicture::Refusal& refusal : refused) {
        texts.append(refusal.text);
        if (refusal.blankSheet)
            ++(refusal.page > 0 ? pagesLeft : filesLeft);
    }
    if (pagesLeft > 0)
        texts.append(pagesLeft == 1 ? QStringLiteral("Diese Seite bleibt im Ausdruck leer.")
                                    : QStringLiteral("Diese Seiten bleiben im Ausdruck leer."));
    if (filesLeft > 0)
        texts.append(filesLeft == 1 ? QStringLiteral("An Stelle der Datei bleibt ein Blatt im Ausdruck leer.")
                                    : QStringLiteral("An Stelle jeder dieser Dateien bleibt ein Blatt im Ausdruck "
                                                     "leer."));
    BMMessage::show(this, QStringLiteral("Belege drucken"), texts.join(QLatin1Char('\n')), BMMessage::Warning);
}

void BMMainWindow::slot_belegExportieren()
{
    const QList<DcDocAsset*> assets = selectedAssets();
    if (assets.isEmpty()) {
        BMMessage::show(this, QStringLiteral("Belege exportieren"),
            QStringLiteral("Die ausgewählten Belege enthalten keine Dokumente.\nDer Export wird abgebrochen."),
            BMMessage::Information);
        return;
    }
    const QString folder = BMDesktop::folder(this, QStringLiteral("Belege Export Verzeichnis"), QStringLiteral("/"));
    if (folder.isEmpty())
        return;
    int failed = 0;
    for (DcDocAsset* asset : assets) {
        if (asset->exportCopy(folder).isEmpty())
            ++failed;
    }
    selectDocuments({});
    // Files that did not arrive are not passed over in silence.
    if (failed > 0)
        BMMessage::show(this, QStringLiteral("Belege exportieren"),
            QStringLiteral("%1 von %2 %3 %4 nicht in das Verzeichnis \"%5\" kopiert werden.")
                .arg(failed)
                .arg(assets.size())
                .arg(assets.size() == 1 ? QStringLiteral("Dokument") : QStringLiteral("Dokumenten"),
                    failed == 1 ? QStringLiteral("konnte") : QStringLiteral("konnten"),
                    QDir::toNativeSeparators(folder)),
            BMMessage::Warning);
}

void BMMainWindow::slot_help()
{
    const QString file
        = m_core->settings()->value(BmSettings::Helpfile, QStringLiteral("BelegManagerHilfe.pdf")).toString();
    const std::string directory = CrossPlatformApi::applicationDirectory();
    const std::string path = CrossPlatformApi::toNativePath(directory + StringFunctions::toCp1252(file));
    if (!CrossPlatformApi::openFile(path.c_str()))
        BMMessage::show(this, QStringLiteral("Fehler"), QStringLiteral("Die Hilfe konnte nicht geöffnet werden"),
            BMMessage::Warning);
}

void BMMainWindow::slot_settings()
{
    BMSettingsDialog dialog(m_core, this, {});
    dialog.exec();
}

void BMMainWindow::slot_startscreenNeuerBeleg()
{
    setCurrentPage(1);
    slot_belegNeuEiner();
}

void BMMainWindow::slot_startscreenNeueBelege()
{
    setCurrentPage(1);
    slot_belegNeuMehrereAction();
}

void BMMainWindow::slot_startscreenAlleBelegeAnzeigen()
{
    m_filter.reset();
    setCurrentPage(1);
}

void BMMainWindow::slot_applyManageLinks()
{
    // The detail page's edits belong to what is applied (a typed date the page did not take has kept
    // the window open at the gate). The opener takes the links as stored: when they could not be
    // stored, the window stays open and the user can apply again.
    if (!m_detailView->closeView()
        || !BMMessage::saveChanges(this, m_core->docManager(),
            QStringLiteral("Ihre Änderungen bleiben erhalten, und das Fenster bleibt geöffnet: Klicken Sie erneut auf "
                           "\"Übernehmen\", um sie zu speichern.")))
        return;
    accept();
}

void BMMainWindow::slot_cancelModalRequest()
{
    // Saved first, while the window is open; a user who stays keeps the reference as it is.
    if (!saveBeforeClose())
        return;
    m_core->clearReference(true);
    // Reading the opener's documents again changes them; after closing without saving that is not
    // written either.
    if (m_changesDropped)
        dropPendingChanges();
    reject();
}

void BMMainWindow::exportAsJson()
{
    const QString path = BMDesktop::saveFile(this);
    if (path.isEmpty())
        return;
    DcDocManager* manager = m_core->docManager();
    DcDocConverterJson converter(manager, 0, 0);
    converter.addDocuments(manager->documents());
    converter.setLinkedDocTypes({ DcDocument::DocTypeKategorie, DcDocument::DocTypePerson, DcDocument::DocTypeBeleg,
        DcDocument::DocTypeAsset });
    converter.setIndented();
    const QByteArray text = converter.toJson(1).toUtf8();
    // A name the user gave: nothing is said when the file cannot be written there; an earlier file
    // stays as it was.
    OutputFile(path, QStringLiteral("belegmanager")).commit(text);
}
