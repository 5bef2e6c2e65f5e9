/*
 * Builds a window of three stacked pages in code and drives it from a side bar whose entries carry
 * the page they open. Construction runs in a fixed order: buildForm creates all widgets, the
 * signals are connected, then initPages adds an entry for each page on offer and fills that page.
 * The two list pages share one code path, told apart by a page or model number and a set of
 * message texts. The lists show the document manager's own models through a sorting proxy, so
 * edits reach the documents at once and closing only has to commit them.
 */
#include "bmsettingsdialog.h"

#include "belegmanager.h"
#include "bmmessage.h"
#include "bmstyle.h"
#include "cconfiguration.h"
#include "crossplatformapi.h"
#include "dcdockategorie.h"
#include "dcdocperson.h"
#include "dcdocviewmodel.h"
#include "dcviewmodelproxymakeeditable.h"
#include "folderbrowserdialog.h"
#include "hoverbutton.h"
#include "labeldelegate.h"
#include "stringfunctions.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

// Lets the shared list code speak of categories or persons without branching. The lambdas in
// initPageList keep a reference to the set they are given, so a set must outlive the dialog. Both
// sets are filled by position and all members are QString, so a changed member order still
// compiles but shows the wrong texts.
struct BMSettingsDialog::ListTexts
{
    // Title and text for a name that exists already, used both when adding through the field and
    // when the proxy reports a duplicate after an edit in the list.
    QString knownTitle;
    QString knownText;
    // Shown under the fixed title "Fehler" when the proxy reports an emptied name. An empty add
    // field is ignored without a message.
    QString emptyText;
    // Title and text of the question confirmRemove asks before a document that still has links is
    // removed.
    QString linkedTitle;
    QString linkedText;
};

namespace {

// Item data role that holds the page number of a side-bar entry. Row and page number differ as
// soon as a page is left out: with only PagePersonen on offer, row 0 stands for page 2.
constexpr int PageRole = Qt::UserRole;

// The function-local static is built on first use and lives until the process ends, which makes
// the returned reference fit for capture in the dialog's lambdas.
const BMSettingsDialog::ListTexts& categoryTexts()
{
    static const BMSettingsDialog::ListTexts texts { QStringLiteral("Kategorie bekannt"),
        QStringLiteral("Eine Kategorie mit dem angegebenen Namen existiert bereits. Wählen Sie einen anderen Namen."),
        QStringLiteral("Bitte geben Sie einen Namen für die Kategorie an.<br>Zum Löschen einer Kategorie bitte rechts "
                       "in der Zeile auf das x klicken."),
        QStringLiteral("Kategorie ist Verknüpft"),
        QStringLiteral("Diese Kategorie ist noch mit einem Beleg Verknüpft.\nTrotzdem löschen?") };
    return texts;
}

const BMSettingsDialog::ListTexts& personTexts()
{
    static const BMSettingsDialog::ListTexts texts { QStringLiteral("Person bekannt"),
        QStringLiteral("Eine Person mit dem angegebenen Namen existiert bereits. Wählen Sie einen anderen Namen."),
        QStringLiteral("Bitte geben Sie einen Namen für die Person an.<br>Zum Löschen einer Person bitte rechts in "
                       "der Zeile auf das x klicken."),
        QStringLiteral("Person ist Verknüpft"),
        QStringLiteral("Diese Person ist noch mit einem Beleg Verknüpft.\nTrotzdem löschen?") };
    return texts;
}

// The object name gives style sheets and findChild something to select the label by; the parent
// owns the label.
QLabel* caption(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    return label;
}

} // namespace

BMSettingsDialog::BMSettingsDialog(BelegManager* belegManager, QWidget* parent, const QList<int>& pages)
    : BMDialog(parent, true, true)
    , m_belegManager(belegManager)
    , m_pages(pages.isEmpty() ? QList<int> { PageAllgemein, PageKategorien, PagePersonen } : pages)
{
    setWindowTitle(QStringLiteral("Einstellungen"));
    buildForm();
    m_settingsBar->setFocusPolicy(Qt::NoFocus);
    // Connected before initPages, because the setCurrentRow(0) at its end must already reach
    // setCurrentPage to turn the stack to the first page on offer.
    connect(m_settingsBar, &QListWidget::currentRowChanged, this, &BMSettingsDialog::setCurrentPage);
    connect(m_okButton, &QAbstractButton::clicked, this, &BMSettingsDialog::accept);
    initPages();
}

BMSettingsDialog::~BMSettingsDialog() = default;

// Creates all three pages whatever m_pages holds, in the order of the Page enum. The stack index
// therefore equals the page number, which setCurrentPage and initPages rely on; a page added
// elsewhere in the order would shift the ones behind it.
void BMSettingsDialog::buildForm()
{
    QWidget* content = contentWidget();
    content->setObjectName(QStringLiteral("BmSettingsDialog"));
    resize(700, 516);
    setMinimumSize(700, 468);
    setWindowIcon(QIcon(QStringLiteral(":/images/buttonSettings.png")));

    m_settingsBar = new QListWidget(content);
    m_settingsBar->setObjectName(QStringLiteral("settingsBar"));
    m_settingsBar->setFrameShape(QFrame::NoFrame);
    m_settingsBar->setMinimumWidth(160);
    m_settingsBar->setMaximumWidth(160);
    m_stackedPages = new QStackedWidget(content);
    m_stackedPages->setObjectName(QStringLiteral("stackedWidget_pages"));

    auto* general = new QWidget(m_stackedPages);
    general->setObjectName(QStringLiteral("pageAllgemein"));
    auto* generalLayout = new QVBoxLayout(general);
    auto* dirCaption
        = caption(QStringLiteral("Aktuelles Datenverzeichnis"), QStringLiteral("label_captionDatadir"), general);
    m_dataDirField = new QLineEdit(general);
    m_dataDirField->setObjectName(QStringLiteral("lineEdit_databaseDir"));
    // The path is for display only. It changes through chooseDataDir and setNewDataDir, so it
    // cannot differ from the directory in use by mere typing.
    m_dataDirField->setEnabled(false);
    dirCaption->setBuddy(m_dataDirField);
    m_browseButton = new HoverButton(QStringLiteral("Durchsuchen..."), general);
    m_browseButton->setObjectName(QStringLiteral("pushButton_Browse"));
    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(m_dataDirField, 1);
    dirRow->addWidget(m_browseButton);
    auto* versionInfo = new QWidget(general);
    versionInfo->setObjectName(QStringLiteral("widget_versioninfo"));
    auto* versionLayout = new QVBoxLayout(versionInfo);
    versionLayout->addWidget(
        caption(QStringLiteral("Versionsinformationen"), QStringLiteral("label_captionVersionInfo"), versionInfo));
    auto* versionRow = new QHBoxLayout;
    versionRow->addWidget(
        caption(QStringLiteral("BelegManager"), QStringLiteral("label_captionVersionNr"), versionInfo));
    m_versionNr = caption(QString(), QStringLiteral("label_versionNr"), versionInfo);
    versionRow->addWidget(m_versionNr, 1);
    versionLayout->addLayout(versionRow);
    auto* databaseRow = new QHBoxLayout;
    databaseRow->addWidget(caption(QStringLiteral("Datenbank"), QStringLiteral("label_captionDbNr"), versionInfo));
    m_dbNr = caption(QString(), QStringLiteral("label_dbNr"), versionInfo);
    databaseRow->addWidget(m_dbNr, 1);
    versionLayout->addLayout(databaseRow);
    generalLayout->addWidget(dirCaption);
    generalLayout->addLayout(dirRow);
    generalLayout->addStretch(1);
    generalLayout->addWidget(versionInfo);
    m_stackedPages->addWidget(general);

    // Builds one list page and hands its two working widgets back through the reference parameters
    // field and list, which are bound to the dialog's members. Each call appends to the stack, so
    // the order of the two calls below makes categories page 1 and persons page 2.
    auto listPage = [this](const QString& pageName, const QString& captionText, const QString& captionName,
                        const QString& fieldName, const QString& placeholder, const QString& listName,
                        QLineEdit*& field, QListView*& list) {
        auto* page = new QWidget(m_stackedPages);
        page->setObjectName(pageName);
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(caption(captionText, captionName, page));
        field = new QLineEdit(page);
        field->setObjectName(fieldName);
        field->setPlaceholderText(placeholder);
        list = new QListView(page);
        list->setObjectName(listName);
        list->setFrameShape(QFrame::NoFrame);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        layout->addWidget(field);
        layout->addWidget(list, 1);
        m_stackedPages->addWidget(page);
    };
    listPage(QStringLiteral("pageKategorien"), QStringLiteral("Kategorien verwalten"),
        QStringLiteral("label_captionKategorien"), QStringLiteral("lineEdit_add_kategorie"),
        QStringLiteral("Neue Kategorie hinzufügen ..."), QStringLiteral("listView_kategorie"), m_addCategory,
        m_categoryList);
    listPage(QStringLiteral("pagePersonen"), QStringLiteral("Personen verwalten"),
        QStringLiteral("label_captionPersonen"), QStringLiteral("lineEdit_add_person"),
        QStringLiteral("Neue Person hinzufügen..."), QStringLiteral("listView_person"), m_addPerson, m_personList);

    m_okButton = new HoverButton(QStringLiteral("Schließen"), content);
    m_okButton->setObjectName(QStringLiteral("pushButton_Ok"));
    // QDialog can hand the Return key to an auto-default button. Return in an add field is meant
    // to add a name, so it must not press this button and close the window.
    m_okButton->setAutoDefault(false);
    auto* footer = new QHBoxLayout;
    footer->setObjectName(QStringLiteral("hLayout_footer"));
    footer->addStretch(1);
    footer->addWidget(m_okButton);

    auto* body = new QHBoxLayout;
    body->addWidget(m_settingsBar);
    body->addWidget(m_stackedPages, 1);
    auto* main = new QVBoxLayout(content);
    main->addLayout(body, 1);
    main->addLayout(footer);
}

// Adds the side-bar entries in a fixed order, whatever the order in m_pages. The data directory
// page needs both its place in m_pages and the setting UserDefDataDir, for which true is passed as
// the default. With all pages requested and that setting "0", the bar holds two entries: row 0
// opens page 1 and row 1 opens page 2.
void BMSettingsDialog::initPages()
{
    setStyleSheet(BMStyle::styleSheetFor(QStringLiteral("BMSettingsDialog")));
    BMStyle::styleButton(m_okButton, BMStyle::ButtonDialog, QString());
    if (m_pages.contains(PageAllgemein)
        && BmSettings::toBool(m_belegManager->settings()->value(BmSettings::UserDefDataDir, true)))
        initPageAllgemein();
    if (m_pages.contains(PageKategorien))
        initPageList(PageKategorien, categoryTexts(), m_categoryList, m_addCategory);
    if (m_pages.contains(PagePersonen))
        initPageList(PagePersonen, personTexts(), m_personList, m_addPerson);
    if (m_settingsBar->count() == 0) {
        // Nothing to offer (the opener chooses the data folder): the page of the data folder is shown
        // for information only, without the button that changes it.
        m_dataDirField->setText(m_belegManager->settings()->dataDir());
        m_browseButton->hide();
        // Set directly, since without an entry there is no row change that could turn the stack.
        m_stackedPages->setCurrentIndex(PageAllgemein);
        return;
    }
    m_settingsBar->setCurrentRow(0);
}

void BMSettingsDialog::initPageAllgemein()
{
    // Passing the bar as parent appends the item and makes the bar its owner. The page number is
    // stored right after, before any row is selected.
    auto* item = new QListWidgetItem(
        BMStyle::icon(QStringLiteral("settings_page_allgemein")), QStringLiteral("Allgemein"), m_settingsBar);
    item->setData(PageRole, PageAllgemein);
    m_dataDirField->setText(m_belegManager->settings()->dataDir());
    BMStyle::styleButton(m_browseButton, BMStyle::ButtonDialogSecondary, QString());
    // Connected only when this page is on offer; in the information-only case of initPages the
    // button is hidden and has no action.
    connect(m_browseButton, &QAbstractButton::clicked, this, &BMSettingsDialog::chooseDataDir);
    m_versionNr->setText(QString());
    m_dbNr->setText(m_belegManager->settings()->value(BmSettings::DatabaseVersion, QString()).toString());
}

// Links one list page to its documents: the source model feeds the proxy, the proxy feeds the
// view. The texts are captured by reference in the lambdas below and must therefore be one of the
// static sets, not a temporary.
void BMSettingsDialog::initPageList(int page, const ListTexts& texts, QListView* list, QLineEdit* addField)
{
    const bool categories = page == PageKategorien;
    auto* item = new QListWidgetItem(BMStyle::icon(categories ? QStringLiteral("settings_page_kategorien")
                                                              : QStringLiteral("settings_page_personen")),
        categories ? QStringLiteral("Kategorien") : QStringLiteral("Personen"), m_settingsBar);
    item->setData(PageRole, page);

    // The proxy lives as long as the dialog.
    auto* proxy = new DcViewModelProxyMakeEditable(this);
    // Only the name can be edited in place. The same column is sorted and shown by the view, so
    // these three settings have to change together.
    proxy->setEditableColumns({ DcDocViewModel::NameColumn });
    proxy->setSourceModel(
        m_belegManager->docManager()->viewModel(categories ? BelegManager::CategoryModel : BelegManager::PersonModel));
    proxy->sort(DcDocViewModel::NameColumn, Qt::AscendingOrder);
    list->setModel(proxy);
    list->setModelColumn(DcDocViewModel::NameColumn);
    (categories ? m_categoryProxy : m_personProxy) = proxy;

    // A view does not take ownership of its delegate, so the list is given as parent to delete it.
    // The check runs confirmRemove with the texts of this list.
    auto* delegate = new LabelDelegate(DcDocViewModel::DeleteRole, list);
    delegate->setRemoveCheck([this, &texts](DcDocument* document) { return confirmRemove(document, texts); });
    list->setItemDelegate(delegate);
    // Includes the change of the current item, so a single click or an arrow key is enough to
    // start editing a name.
    list->setEditTriggers(QAbstractItemView::AllEditTriggers);

    // Only Return adds the name; leaving the field with text in it adds nothing.
    connect(addField, &QLineEdit::returnPressed, this,
        categories ? &BMSettingsDialog::addCategory : &BMSettingsDialog::addPerson);
    connect(proxy, &DcViewModelProxyMakeEditable::duplicateValue, this,
        [this, &texts]() { BMMessage::show(this, texts.knownTitle, texts.knownText, BMMessage::Information); });
    connect(proxy, &DcViewModelProxyMakeEditable::emptyValue, this,
        [this, &texts]() { BMMessage::show(this, QStringLiteral("Fehler"), texts.emptyText, BMMessage::Information); });
}

// True means the document may go. A null document or one without links passes without a question;
// for a linked one only an explicit yes counts, so cancelling or closing the message keeps it.
bool BMSettingsDialog::confirmRemove(DcDocument* document, const ListTexts& texts)
{
    if (!document || document->allLinkedDocuments().isEmpty())
        return true;
    return BMMessage::show(this, texts.linkedTitle, texts.linkedText, BMMessage::WarningYesCancel)
        == CrossPlatformApi::answerYes;
}

// Takes a side-bar row, not a page number, and translates it through PageRole. A row without an
// item, such as -1 when nothing is selected, leaves the current page standing.
void BMSettingsDialog::setCurrentPage(int idx)
{
    QListWidgetItem* item = m_settingsBar->item(idx);
    if (!item)
        return;
    m_stackedPages->setCurrentIndex(item->data(PageRole).toInt());
}

// Decides by the pages requested, not by whether something was edited. A dialog opened for the
// data directory alone thus leaves pending changes of the document manager to others.
void BMSettingsDialog::commitIfListsShown()
{
    if (m_pages.contains(PageKategorien) || m_pages.contains(PagePersonen))
        BMMessage::saveChanges(this, m_belegManager->docManager());
}

void BMSettingsDialog::accept()
{
    commitIfListsShown();
    BMDialog::accept();
}

// QDialog sends Escape and the closing of the window here. The edits are already in the documents
// by then, so this path commits exactly as accept does and discards nothing.
void BMSettingsDialog::reject()
{
    commitIfListsShown();
    BMDialog::reject();
}

// Both counts matter because either directory may be the well-filled one. The limit is exclusive:
// 8 and 8 give the plain text, 0 and 9 add the hint, provided a host is configured.
QString BMSettingsDialog::dataDirChangedText(int countBefore, int countAfter)
{
    QString text = QStringLiteral("<b>Datenverzeichnis erfolgreich gewechselt.</b>");
    if (countBefore > 8 || countAfter > 8) {
        // The feedback page's host is a setting; the page's path is fixed. Without an address the
        // hint would ask questions that nothing lets the user answer.
        const QString host = cConfiguration::instance().getString(
            QStringLiteral("BelegManager"), QStringLiteral("FeedbackHost"), QString());
        if (!host.isEmpty()) {
            // The configured host must include its scheme. For the visible text RemoveScheme
            // leaves "//host/Belegverwaltung" and mid(2) cuts the two slashes; without a scheme it
            // would cut two letters of the host instead.
            const QUrl url(host + QStringLiteral("/Belegverwaltung"));
            // Both values are escaped because the message is rich text. The two-argument arg()
            // replaces both markers in one pass, so percent sequences inside the address are not
            // taken for markers.
            text += QStringLiteral("<br><br><b><u>Hinweis für Nutzer von mehreren Datenverzeichnissen:</u></b><br>Sie "
                                   "nutzen mehrere Datenverzeichnisse? Wie organisieren Sie Ihre Belege mit dem "
                                   "BelegManager?<br>Geben Sie uns Ihr Feedback unter <a href=\"%1\">%2</a><br>")
                        .arg(url.toString().toHtmlEscaped(), url.toString(QUrl::RemoveScheme).mid(2).toHtmlEscaped());
        }
    }
    return text;
}

// Runs choice, change and success message in that order. An empty path from either chooser means
// cancelled and ends the slot silently; a failed change has already been reported by
// setNewDataDir.
void BMSettingsDialog::chooseDataDir()
{
    QString path;
    if (m_folderChooser) {
        path = m_folderChooser(this, m_dataDirField->text());
    } else {
        FolderBrowserDialog browser(this);
        browser.setWindowTitle(QStringLiteral("Datenverzeichnis auswählen"));
        browser.setDescription(QStringLiteral("Bitte wählen Sie Ihr Datenverzeichnis aus"));
        browser.setSelectedPath(m_dataDirField->text());
        if (browser.exec() == QDialog::Accepted)
            path = browser.selectedPath();
    }
    if (path.isEmpty())
        return;
    // The same model is counted before and after the change, which gives the two numbers for
    // dataDirChangedText. A missing model counts as 0.
    DcDocViewModel* receipts = m_belegManager->docManager()->viewModel(BelegManager::ReceiptModel);
    const int before = receipts ? receipts->rowCount() : 0;
    if (!setNewDataDir(path))
        return;
    const int after = receipts ? receipts->rowCount() : 0;
    BMMessage::show(
        this, QStringLiteral("Datenverzeichnis"), dataDirChangedText(before, after), BMMessage::Information);
}

// Shows the reason itself when the change fails and leaves the field on the old path; the field
// follows only after success. The success message belongs to chooseDataDir, so a direct call
// succeeds quietly.
bool BMSettingsDialog::setNewDataDir(const QString& newDataDir)
{
    QString error;
    if (!m_belegManager->changeDataDir(newDataDir, error)) {
        BMMessage::show(this, QStringLiteral("Datenverzeichnis"), error, BMMessage::Warning);
        return false;
    }
    m_dataDirField->setText(newDataDir);
    return true;
}

// Adds a document named after the field's text. The model number and document type must describe
// the same kind, because the first selects where duplicates are searched and the second what is
// created.
void BMSettingsDialog::addDocument(int modelNumber, int docType, QLineEdit* field, const ListTexts& texts)
{
    const QString name = field->text();
    if (name.isEmpty())
        return;
    DcDocViewModel* model = m_belegManager->docManager()->viewModel(modelNumber);
    if (!model)
        return;
    // The comparison is exact, so "Auto" and "auto" are two names. On a duplicate the method
    // returns before the field is cleared, leaving the text there to be corrected.
    for (const DcDocument* document : model->documents()) {
        if (document->name() == name) {
            BMMessage::show(this, texts.knownTitle, texts.knownText, BMMessage::Information);
            return;
        }
    }
    field->clear();
    DcDocument* document = m_belegManager->docManager()->createDocument(docType);
    if (!document)
        return;
    // The name follows initNew so that it stands whatever initNew presets, and precedes
    // addDocument so that the document enters the model already named.
    document->initNew();
    document->setName(name);
    m_belegManager->docManager()->addDocument(document);
    // The proxy is null when the list's page was not set up, yet the add slots are public and can
    // still be called. Sorting again moves the new name to its place.
    DcViewModelProxyMakeEditable* proxy = modelNumber == BelegManager::CategoryModel ? m_categoryProxy : m_personProxy;
    if (proxy)
        proxy->sort(DcDocViewModel::NameColumn, Qt::AscendingOrder);
}

void BMSettingsDialog::addCategory()
{
    addDocument(BelegManager::CategoryModel, DcDocument::DocTypeKategorie, m_addCategory, categoryTexts());
}

void BMSettingsDialog::addPerson()
{
    addDocument(BelegManager::PersonModel, DcDocument::DocTypePerson, m_addPerson, personTexts());
}

// The platform call takes narrow text, hence the conversion to code page 1252. The pointer from
// c_str() is meant for the duration of this call only.
void BMSettingsDialog::onLinkActivated(const QString& link)
{
    // Through the platform layer, which checks the address before the desktop opens it.
    CrossPlatformApi::openDocument(StringFunctions::toCp1252(link).c_str());
}
