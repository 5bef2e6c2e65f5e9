/*
 * Builds the detail panel and swaps the pages in its stack as the selection changes.
 * setBelegManager() has to run before setDocuments() does anything, since it creates the pages and
 * files them under their keys. setDocuments() then turns the selection into a key, lets the page
 * shown save and detach, and hands the documents to the next page. A page sends its caption to the
 * title line, and typing there travels back to the receipt page through captionEdited. Questions
 * about typed text go to the current page while the panel is open; a hidden panel answers them as
 * if nothing waited.
 */
#include "bmdetailview.h"

#include "bmstyle.h"
#include "dcdocument.h"
#include "detailpagebeleg.h"
#include "detailpagemulti.h"
#include "detailpagenoselection.h"
#include "hoverbutton.h"
#include "metricmanager.h"
#include "stylesheetmanager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// Keys of m_pages. setDocuments() looks a single document's docType() up as a key directly, so
// ReceiptKey has to equal the docType of the receipts that page shows; the other two keys it picks
// itself, by the size of the selection.
constexpr int NoSelectionKey = 0;
constexpr int ReceiptKey = 3;
constexpr int MultiKey = 998;
} // namespace

BMDetailView::BMDetailView(QWidget* parent)
    : QWidget(parent)
{
    setupUi();
    // Hidden explicitly, so showing the parent window does not bring the panel up; it stays away
    // until openView(). No signal goes out here.
    hide();
}

BMDetailView::~BMDetailView() = default;

void BMDetailView::setupUi()
{
    setObjectName(QStringLiteral("BMDetailPanel"));
    // Only a starting size: loadStyleSheet() later pins the width.
    resize(651, 722);
    auto* outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_3"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panelContent = new QWidget(this);
    panelContent->setObjectName(QStringLiteral("widget_detailPanelContent"));
    outer->addWidget(panelContent);
    auto* contentRow = new QHBoxLayout(panelContent);
    contentRow->setObjectName(QStringLiteral("horizontalLayout_4"));
    contentRow->setSpacing(0);
    contentRow->setContentsMargins(0, 0, 0, 0);
    contentRow->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    auto* content = new QWidget(panelContent);
    content->setObjectName(QStringLiteral("widget_detailContent"));
    contentRow->addWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setObjectName(QStringLiteral("verticalLayout_5"));
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);

    auto* header = new QWidget(content);
    header->setObjectName(QStringLiteral("widget_detailHeader"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setObjectName(QStringLiteral("horizontalLayout"));
    headerRow->setSpacing(0);
    headerRow->setContentsMargins(0, 0, 24, 0);
    m_title = new QLineEdit(header);
    m_title->setObjectName(QStringLiteral("lineEdit_detailsTitle"));
    headerRow->addWidget(m_title, 1);
    headerRow->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_close = new HoverButton(QStringLiteral("Detailansicht \nschließen"), header);
    m_close->setObjectName(QStringLiteral("pushButton_detailsClose"));
    m_close->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_close->setFlat(false);
    headerRow->addWidget(m_close);
    column->addWidget(header);

    auto* lineHeader = new QWidget(content);
    lineHeader->setObjectName(QStringLiteral("line_header"));
    lineHeader->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(lineHeader);
    m_stack = new QStackedWidget(content);
    m_stack->setObjectName(QStringLiteral("widget_detailPages"));
    // The stack is reached with the Tab key but takes no focus from a click.
    m_stack->setFocusPolicy(Qt::TabFocus);
    column->addWidget(m_stack);
    auto* lineFooter = new QWidget(content);
    lineFooter->setObjectName(QStringLiteral("line_footer"));
    lineFooter->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(lineFooter);

    auto* footer = new QWidget(content);
    footer->setObjectName(QStringLiteral("widget_detailFooter"));
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    footerRow->setSpacing(0);
    footerRow->setContentsMargins(0, 0, 24, 0);
    auto* footerLabel = new QLabel(footer);
    footerLabel->setObjectName(QStringLiteral("label_detailsFooter"));
    footerRow->addWidget(footerLabel);
    m_prev = new HoverButton(QStringLiteral("Vorheriger Beleg"), footer);
    m_prev->setObjectName(QStringLiteral("pushButton_prevDocument"));
    footerRow->addWidget(m_prev);
    // The expanding spacer keeps the two buttons at opposite ends of the footer.
    footerRow->addItem(new QSpacerItem(513, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_next = new HoverButton(QStringLiteral("Nächster Beleg"), footer);
    m_next->setObjectName(QStringLiteral("pushButton_nextDocument"));
    footerRow->addWidget(m_next);
    column->addWidget(footer);

    // Each call links one pair, and the second widget of a call is the first of the next, so the
    // calls form one chain from the title to the next button. Their order matters.
    setTabOrder(m_title, m_close);
    setTabOrder(m_close, m_stack);
    setTabOrder(m_stack, m_prev);
    setTabOrder(m_prev, m_next);
}

// The stack becomes the page's parent and so its owner; m_pages only finds it again by key. The
// title line is wired here for any page added.
void BMDetailView::addPage(int key, DetailPage* page)
{
    m_pages.insert(key, page);
    m_stack->addWidget(page);
    connect(page, &DetailPage::captionChanged, this, &BMDetailView::setCaption);
}

// Meant to be called once: a second call would add another set of pages and connect the buttons
// again.
void BMDetailView::setBelegManager(BelegManager* manager)
{
    m_belegManager = manager;
    m_title->setFont(BMStyle::font(0));
    BMStyle::styleButton(m_close, BMStyle::ButtonWhite, QStringLiteral("belegDetail_ansichtSchliessen"));
    BMStyle::styleButton(m_next, BMStyle::ButtonDetail, QStringLiteral("belegDetail_naechsterBeleg"), true);
    m_next->setContentAlignment(Qt::AlignRight | Qt::AlignVCenter);
    BMStyle::styleButton(m_prev, BMStyle::ButtonDetail, QStringLiteral("belegDetail_vorigerBeleg"));
    m_prev->setContentAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Each of the three leaves the page: the window lets them through its one gate.
    connect(m_close, &QAbstractButton::clicked, this, &BMDetailView::closeRequested);
    connect(m_next, &QAbstractButton::clicked, this, &BMDetailView::nextDocument);
    connect(m_prev, &QAbstractButton::clicked, this, &BMDetailView::prevDocument);

    m_receiptPage = new DetailPageBeleg(this, manager);
    addPage(ReceiptKey, m_receiptPage);
    // textEdited fires for the user's typing but not for setText(), so a caption set by a page
    // does not come back to the receipt page as an edit.
    connect(m_title, &QLineEdit::textEdited, this, &BMDetailView::captionEditFinished);
    connect(this, &BMDetailView::captionEdited, m_receiptPage, &DetailPageBeleg::slot_nameChanged);
    addPage(MultiKey, new DetailPageMulti(this, manager));
    auto* empty = new DetailPageNoSelection(this, manager);
    addPage(NoSelectionKey, empty);
    // Set last, once the pages exist: from here on setDocuments() no longer returns early.
    m_currentPage = empty;
    m_stack->setCurrentWidget(empty);
}

void BMDetailView::setDocuments(const QList<DcDocument*>& documents)
{
    if (!m_currentPage)
        return;
    // No documents give key 0, two or more give 998, and a single one gives its own docType. A
    // single null entry counts as no selection.
    int key = MultiKey;
    if (documents.isEmpty())
        key = NoSelectionKey;
    else if (documents.size() == 1)
        key = documents.first() ? documents.first()->docType() : NoSelectionKey;
    // A single document of a kind without a page of its own shows the empty page.
    DetailPage* page = m_pages.value(key, m_pages.value(NoSelectionKey));
    // The empty page gets no documents even though one is selected: a single document of docType 7
    // finds no page under 7, so the page of key 0 is shown with an empty list.
    const QList<DcDocument*> shown = key == NoSelectionKey || !m_pages.contains(key) ? QList<DcDocument*>() : documents;

    // A page whose save failed has told the user; its edits stay pending in the documents, so the
    // next page may be shown.
    m_currentPage->saveIfModified();
    // Detaching comes after saving, while the page still has its documents to write to. It also
    // happens when the same page is shown again, which then starts afresh with the new list.
    m_currentPage->detachDocuments();
    m_shown.clear();
    // Kept as QPointer, so a document deleted while it is shown turns into null here instead of
    // dangling.
    for (DcDocument* document : shown)
        m_shown.append(document);
    m_currentPage = page;
    page->setDocuments(shown);
    page->refreshPage();
    m_stack->setCurrentWidget(page);
}

void BMDetailView::openView()
{
    // Shown before the signal, so receivers that ask isHidden() already get the new state.
    show();
    Q_EMIT signal_detailViewIsVisible(false);
}

bool BMDetailView::closeView()
{
    // Saves before the documents are detached below. The panel closes whatever the result is; the
    // caller learns of a failure only from the answer.
    const bool saved = !m_currentPage || m_currentPage->saveIfModified();
    closeViewWithoutSaving();
    return saved;
}

void BMDetailView::closeViewWithoutSaving()
{
    if (m_currentPage)
        m_currentPage->detachDocuments();
    m_shown.clear();
    hide();
    Q_EMIT signal_detailViewIsVisible(true);
}

QList<DcDocument*> BMDetailView::shownDocuments() const
{
    QList<DcDocument*> documents;
    for (const QPointer<DcDocument>& document : m_shown) {
        // A null pointer stands for a document deleted since setDocuments(), so the list may be
        // shorter than the selection was.
        if (document)
            documents.append(document);
    }
    return documents;
}

bool BMDetailView::typingWaits() const
{
    // isHidden() rather than isVisible(): an opened panel still counts as open while its window is
    // itself not on screen.
    return !isHidden() && m_currentPage && m_currentPage->typingWaits();
}

bool BMDetailView::rejectTypingAndShowWhy()
{
    if (!typingWaits())
        return false;
    // typingWaits() has already made sure that there is a current page.
    m_currentPage->rejectTypingAndShowWhy();
    return true;
}

QString BMDetailView::rejectedTypingHint() const
{
    return m_currentPage && !isHidden() ? m_currentPage->rejectedTypingHint() : QString();
}

void BMDetailView::showRejectedTypingHint()
{
    if (m_currentPage && !isHidden())
        m_currentPage->showRejectedTypingHint();
}

bool BMDetailView::saveCurrentPage()
{
    // A hidden panel has nothing to store and reports success, so a caller need not check first
    // whether it is open.
    if (m_currentPage && !isHidden())
        return m_currentPage->saveIfModified();
    return true;
}

void BMDetailView::setCaption(const QString& title, bool readonly)
{
    m_title->setText(title);
    m_title->setReadOnly(readonly);
    // An editable title takes the focus whenever a page sends its caption, not just when the panel
    // opens.
    if (!readonly)
        m_title->setFocus(Qt::OtherFocusReason);
}

// Runs at each change the user types, not at the end of editing, because it is connected to
// textEdited.
void BMDetailView::captionEditFinished()
{
    Q_EMIT captionEdited(m_title->text());
}

void BMDetailView::setPrevEnabled(bool enabled)
{
    m_prev->setEnabled(enabled);
}

void BMDetailView::setNextEnabled(bool enabled)
{
    m_next->setEnabled(enabled);
}

void BMDetailView::setPreviewWidget(QWidget* preview)
{
    // The receipt page exists only after setBelegManager(); a preview passed earlier is dropped,
    // not kept for later.
    if (m_receiptPage)
        m_receiptPage->setPreviewWidget(preview);
}

void BMDetailView::loadStyleSheet()
{
    // Reaches only pages already added, so this belongs after setBelegManager().
    for (DetailPage* page : std::as_const(m_pages))
        page->loadStyleSheet();
    setStyleSheet(StylesheetManager::instance()->stylesheet(QStringLiteral("BMDetailView.css")));
    // Equal minimum and maximum fix the width and leave the height free. BMMainAreaWidth reads the
    // minimum while the panel is still hidden to reckon the room it will need.
    const int width = MetricManager::instance()->scale(550);
    setMinimumWidth(width);
    setMaximumWidth(width);
}
