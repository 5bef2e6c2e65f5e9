/*
 * Shows the file linked to one receipt, or a button to choose one, and lets the user import,
 * delete or open that file. setDocuments works out m_receipt and m_asset, and updatePreview turns
 * them into the visible page and image; a preview generated later arrives through
 * notifyPreviewReady. Importing and deleting both change m_asset and then call updatePreview
 * again. Importing also lets events run midway, so the receipt has to be checked again before
 * anything is attached to it.
 */
#include "detailpagepreview.h"

#include "belegmanager.h"
#include "bmdesktop.h"
#include "bmimportprogress.h"
#include "bmmessage.h"
#include "bmstyle.h"
#include "dcdocasset.h"
#include "dcdocbeleg.h"
#include "hoverbutton.h"
#include "pdfconverter.h"
#include "receiptfileimport.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

DetailPagePreview::DetailPagePreview(BelegManager* manager)
    : DetailPage(nullptr, manager)
{
    // Has to run before the styling and connections, which use the buttons it creates.
    setupUi();
    BMStyle::styleButton(m_addFile, BMStyle::ButtonAsset, QStringLiteral("previewAddFile"));
    connect(m_addFile, &QAbstractButton::clicked, this, &DetailPagePreview::selectFile);
    BMStyle::styleButton(m_minMax, BMStyle::ButtonAsset, QStringLiteral("preview_maximize"));
    connect(m_minMax, &QAbstractButton::clicked, this, &DetailPagePreview::toggleMinMax);
    BMStyle::styleButton(m_openExternal, BMStyle::ButtonAsset, QStringLiteral("openAssetExternal"));
    connect(m_openExternal, &QAbstractButton::clicked, this, &DetailPagePreview::openExternal);
    BMStyle::styleButton(m_prev, BMStyle::ButtonAsset, QStringLiteral("preview_prev"));
    connect(m_prev, &QAbstractButton::clicked, this, &DetailPagePreview::prevPage);
    BMStyle::styleButton(m_next, BMStyle::ButtonAsset, QStringLiteral("preview_next"));
    connect(m_next, &QAbstractButton::clicked, this, &DetailPagePreview::nextPage);
    BMStyle::styleButton(m_delete, BMStyle::ButtonAsset, QStringLiteral("asset_trash"));
    connect(m_delete, &QAbstractButton::clicked, this, &DetailPagePreview::deleteAsset);
    // A QLabel has no click signal, so double clicks on the image are picked up in eventFilter.
    m_previewContainer->installEventFilter(this);
    m_minMax->hide();
    m_prev->hide();
    m_next->hide();
    connect(manager->docManager(), &DcDocManager::previewGenerated, this, &DetailPagePreview::notifyPreviewReady);
}

DetailPagePreview::~DetailPagePreview() = default;

void DetailPagePreview::setupUi()
{
    setObjectName(QStringLiteral("DetailPagePreview"));
    resize(285, 375);
    auto* main = new QVBoxLayout(this);
    main->setObjectName(QStringLiteral("mainLayout"));
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("panel_asset"));
    main->addWidget(m_panel);
    auto* panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setObjectName(QStringLiteral("verticalLayout"));
    panelLayout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(m_panel);
    m_stack->setObjectName(QStringLiteral("stackedWidget_assetPreview"));
    panelLayout->addWidget(m_stack);

    auto* selectPage = new QLabel(m_stack);
    selectPage->setObjectName(QStringLiteral("page_selectAsset"));
    selectPage->setAlignment(Qt::AlignCenter);
    auto* selectGrid = new QGridLayout(selectPage);
    selectGrid->setObjectName(QStringLiteral("gridLayout_selectAsset"));
    selectGrid->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Expanding), 0, 0);
    selectGrid->addItem(new QSpacerItem(10, 10), 0, 1);
    selectGrid->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Expanding), 0, 2);
    m_addFile = new HoverButton(QStringLiteral("Datei auswählen"), selectPage);
    m_addFile->setObjectName(QStringLiteral("btn_addFile"));
    m_addFile->setFocusPolicy(Qt::NoFocus);
    m_addFile->setAutoDefault(false);
    m_addFile->setDefault(false);
    selectGrid->addWidget(m_addFile, 1, 1);
    selectGrid->addItem(new QSpacerItem(5, 40), 2, 1);
    // Becomes index 0, and the preview page added at the end becomes index 1. updatePreview
    // selects by these numbers, so the order of the two calls matters.
    m_stack->addWidget(selectPage);

    auto* previewPage = new QWidget(m_stack);
    previewPage->setObjectName(QStringLiteral("page_preview"));
    auto* previewLayout = new QVBoxLayout(previewPage);
    previewLayout->setObjectName(QStringLiteral("vLayout_preview"));
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(0);
    m_previewContainer = new QLabel(previewPage);
    m_previewContainer->setObjectName(QStringLiteral("previewContainer"));
    m_previewContainer->setAlignment(Qt::AlignCenter);
    previewLayout->addWidget(m_previewContainer);
    // The layout sits on the image label itself, so the buttons lie over the pixmap and take no
    // room beside it.
    auto* grid = new QGridLayout(m_previewContainer);
    grid->setObjectName(QStringLiteral("previewContainerLayout"));
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    auto button = [this](const QString& name) {
        auto* created = new HoverButton(m_previewContainer);
        created->setObjectName(name);
        return created;
    };
    m_minMax = button(QStringLiteral("btn_minMax"));
    m_prev = button(QStringLiteral("btn_prev"));
    m_next = button(QStringLiteral("btn_next"));
    m_openExternal = button(QStringLiteral("btn_openExternal"));
    m_delete = button(QStringLiteral("btn_delete"));
    grid->addWidget(m_minMax, 0, 2);
    grid->addItem(new QSpacerItem(20, 165), 1, 2);
    grid->addWidget(m_prev, 2, 0);
    grid->addWidget(m_next, 2, 2);
    grid->addItem(new QSpacerItem(20, 165), 3, 2);
    grid->addWidget(m_openExternal, 4, 0);
    // Takes the spare width of the bottom row, which pushes the open button to the left edge and
    // the delete button to the right.
    grid->addItem(new QSpacerItem(214, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 4, 1);
    grid->addWidget(m_delete, 4, 2);
    m_stack->addWidget(previewPage);
    m_stack->setCurrentIndex(0);
}

void DetailPagePreview::setDocuments(const QList<DcDocument*>& documents)
{
    if (documents.size() == 1) {
        m_receipt = qobject_cast<DcDocBeleg*>(documents.first());
        const QList<DcDocument*> files
            = m_receipt ? m_receipt->linkedDocuments(DcDocument::DocTypeAsset) : QList<DcDocument*>();
        // An asset is shown only if exactly one is linked; with none, or with two, m_asset is null
        // and the page offers the file choice instead.
        m_asset = files.size() == 1 ? qobject_cast<DcDocAsset*>(files.first()) : nullptr;
    } else {
        detachDocuments();
    }
    updatePreview();
}

void DetailPagePreview::detachDocuments()
{
    // Only the pointers are dropped and the widgets stay as they are. Without them updatePreview,
    // importFile, deleteAsset and openExternal return early.
    m_receipt = nullptr;
    m_asset = nullptr;
}

bool DetailPagePreview::refreshPage()
{
    updatePreview();
    return true;
}

void DetailPagePreview::updatePreview()
{
    if (!m_receipt)
        return;
    m_hasFile = m_asset != nullptr;
    m_stack->setCurrentIndex(m_hasFile ? 1 : 0);
    // Shows what the manager returns now; if a preview is generated later, notifyPreviewReady
    // fetches it again.
    if (m_asset)
        showImage(m_belegManager->docManager()->preview(m_asset, m_previewType, true));
}

void DetailPagePreview::showImage(const QPixmap& pixmap)
{
    // A null pixmap clears the label, and with an empty panel there is no size to scale to, so the
    // pixmap is set as it is.
    if (pixmap.isNull() || m_panel->size().isEmpty()) {
        m_previewContainer->setPixmap(pixmap);
        return;
    }
    // Fits the image inside the panel without distorting it: 600 x 800 in a panel of 285 x 375 is
    // limited by the height and becomes 281 x 375.
    m_previewContainer->setPixmap(pixmap.scaled(m_panel->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void DetailPagePreview::notifyPreviewReady(const QString& uuid, DcPreviewManager::PreviewType previewType)
{
    // The signal also reports other documents and preview types, so both must match what is shown.
    // The uuid is compared as text, which makes the form with braces part of the match.
    if (m_asset && uuid == m_asset->uuid().toString(QUuid::WithBraces) && previewType == m_previewType)
        showImage(m_belegManager->docManager()->preview(m_asset, m_previewType, false));
}

bool DetailPagePreview::eventFilter(QObject* watched, QEvent* event)
{
    // The click is emitted from the event loop, after the double click has been handled, and
    // reaches openExternal through the button's connection. With the button as context, the call
    // is dropped if the button is destroyed first.
    if (watched == m_previewContainer && event->type() == QEvent::MouseButtonDblClick)
        QTimer::singleShot(0, m_openExternal, [button = m_openExternal]() { Q_EMIT button->clicked(); });
    return DetailPage::eventFilter(watched, event);
}

bool DetailPagePreview::checkFileSize(const QString& path)
{
    // The limit itself is still accepted. QFileInfo gives 0 for a file that does not exist, so
    // such a path passes here and has to fail in a later step.
    const qint64 size = QFileInfo(path).size();
    if (size <= MaxFileSize)
        return true;
    // The size is divided as an integer, so 150000000 bytes are reported as 143 MB. The 100 is
    // written out separately from MaxFileSize, so the two have to be changed together.
    BMMessage::show(this, QStringLiteral("Datei auswählen"),
        QStringLiteral("Die ausgewählte Datei ist mit %1 MB zu groß. Die Datei darf nicht größer als %2 MB sein.")
            .arg(size / 1048576)
            .arg(100),
        BMMessage::Information);
    return false;
}

void DetailPagePreview::selectFile()
{
    const QStringList files = BMDesktop::openFiles(this, QString(), QString(), BMDesktop::documentFilter(), false);
    if (files.isEmpty())
        return;
    if (!checkFileSize(files.first()))
        return;
    importFile(files.first());
}

void DetailPagePreview::importFile(const QString& path)
{
    if (path.isEmpty() || !m_receipt)
        return;
    DcDocManager* manager = m_belegManager->docManager();
    // A file imported before is recognised by its base name (up to the first dot) with ".pdf".
    const QString expected = QFileInfo(path).baseName() + QStringLiteral(".pdf");
    // For example, scan.page1.jpg is looked up as scan.pdf, and so is scan.page2.jpg; a match is
    // therefore only a hint, and the user decides.
    for (DcDocument* document : manager->documents()) {
        // Deleted documents do not count as duplicates, and the type check is what permits the
        // static_cast below.
        if (document->deleteState() != 0 || document->docType() != DcDocument::DocTypeAsset)
            continue;
        if (QFileInfo(static_cast<DcDocAsset*>(document)->internalPath()).fileName() != expected)
            continue;
        const int answer = BMMessage::show(this, QStringLiteral("Doppelter Import?"),
            QStringLiteral(
                "Es scheint als hätten Sie diese Datei bereits importiert,\nmöchten Sie dennoch importieren?"),
            BMMessage::QuestionYesNoNoDefault);
        if (answer != BMMessage::Yes)
            return;
        // One match is enough, so the question is asked at most once.
        break;
    }

    // Remembers which receipt the import was started for, to compare it with m_receipt after the
    // conversion.
    DcDocBeleg* const receipt = m_receipt;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PdfConverter converter;
    BMImportProgress progress(QStringLiteral("\nDatei wird importiert"), QString(), 1, this);
    connect(&converter, &PdfConverter::progressMakePdf, &progress, &BMImportProgress::showPageProgress);
    progress.show();
    // Lets the progress window paint before the conversion starts.
    QCoreApplication::processEvents();
    const QString pdf = converter.makePdf({ path }, QString());
    // Restored before the result is looked at, so that no return below leaves the wait cursor on.
    QApplication::restoreOverrideCursor();
    if (pdf.isEmpty()) {
        BMMessage::show(this, QStringLiteral("Fehler beim Erzeugen des Beleg Dokuments"), converter.failureText(),
            BMMessage::Warning);
        return;
    }
    // The receipt may have gone, or another one come, while events ran.
    if (!m_receipt || m_receipt != receipt) {
        // The converted file belongs to no receipt at this point, so it is removed before giving
        // up.
        QFile::remove(pdf);
        return;
    }
    QString errorText;
    bool othersSaved = false;
    bool attached = false;
    // Pending changes are committed first, and the file is attached only if that works. Otherwise
    // attachImportedPdf is not called and the converted file is removed here; either step can fill
    // errorText for the message below.
    if (commitBeforeImport(manager, path, othersSaved, errorText))
        attached = attachImportedPdf(manager, m_receipt, pdf, QString(), path, othersSaved, errorText);
    else
        QFile::remove(pdf);
    if (!attached) {
        BMMessage::show(
            this, QStringLiteral("Fehler beim Erzeugen des Beleg Dokuments"), errorText, BMMessage::Warning);
        return;
    }
    // Reads the links again by the same rule as setDocuments: if the receipt now has more than one
    // file, none is shown.
    const QList<DcDocument*> files = m_receipt->linkedDocuments(DcDocument::DocTypeAsset);
    m_asset = files.size() == 1 ? qobject_cast<DcDocAsset*>(files.first()) : nullptr;
    updatePreview();
    tellPagesNotTaken(this, converter.notTakenText());
}

void DetailPagePreview::deleteAsset()
{
    if (!m_asset)
        return;
    const int answer = BMMessage::show(this, QStringLiteral("Beleg löschen"),
        QStringLiteral("Soll die hinterlegte Belegdatei unwiderruflich gelöscht werden?"),
        BMMessage::QuestionYesNoNoDefault);
    if (answer != BMMessage::Yes)
        return;
    DcDocManager* manager = m_belegManager->docManager();
    manager->deleteDocument(m_asset);
    // A failed save keeps the deletion pending; the file goes once it is saved.
    BMMessage::saveChanges(this, manager);
    // Dropped whether or not the save worked, so the page goes back to the file choice even while
    // the deletion is pending.
    m_asset = nullptr;
    updatePreview();
}

void DetailPagePreview::openExternal()
{
    if (!m_asset)
        return;
    const QString path = m_asset->filePath();
    // Without a path there is nothing to open, and no message is shown; the one below is for a
    // file that could not be opened.
    if (path.isEmpty())
        return;
    if (!BMDesktop::openFile(path)) {
        BMMessage::show(this, QStringLiteral("Beleg öffnen"),
            QStringLiteral(
                "Die PDF Datei kann nicht geöffnet werden.<br>Ist ein Programm zur PDF Anzeige installiert?"),
            BMMessage::Critical);
    }
}
