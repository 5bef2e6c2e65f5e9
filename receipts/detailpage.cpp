/*
 * Holds what the pages of the detail panel have in common: handling typed text that is no date,
 * building the scroll area, grid and chip panels, and tying chip lists to the view models of the
 * document manager. A page takes part in the date handling by overriding dateField(); without
 * that, those methods do nothing or give an empty answer. For a chip list the order is
 * attachChipList() once, then showLinkedTo() for a new selection, then fitChipList(), which also
 * has to run after each change of the model.
 */
#include "detailpage.h"

#include "belegmanager.h"
#include "bmstyle.h"
#include "dcviewmodelproxylinked.h"
#include "hoverbutton.h"
#include "labeldelegate.h"
#include "qivdateedit.h"
#include "selectdocumentsdialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QScrollArea>
#include <QVBoxLayout>

DetailPage::DetailPage(QWidget* parent, BelegManager* manager)
    : QWidget(parent)
    , m_belegManager(manager)
{ }

DetailPage::~DetailPage() = default;

bool DetailPage::typingWaits() const
{
    const QIVDateEdit* date = dateField();
    return date && date->hasUntakenText();
}

// Confirming comes first, because that is what makes the field decide about its text; the focus
// then goes to the field that explains the outcome. A page without a date field does nothing.
void DetailPage::rejectTypingAndShowWhy()
{
    QIVDateEdit* date = dateField();
    if (!date)
        return;
    date->confirmText();
    // The user corrects the text where the tip shows it, also where a box whose question ended the
    // typing has just closed: its window takes the keys again (without a window manager nobody
    // hands them back), and the tip, which waits for that, comes up.
    if (!date->isActiveWindow())
        date->activateWindow();
    date->setFocus(Qt::OtherFocusReason);
}

QString DetailPage::rejectedTypingHint() const
{
    const QIVDateEdit* date = dateField();
    return date ? date->rejectedTextHint() : QString();
}

void DetailPage::showRejectedTypingHint()
{
    if (QIVDateEdit* date = dateField())
        date->showRejectedTextHintAgain();
}

// The search goes through all levels below the page but leaves the page itself out, so it can
// still emit captionChanged() meanwhile. Blocking is a flag and not a counter: in nested use the
// first unblocking ends it for everyone.
void DetailPage::blockChildSignals(bool block)
{
    const QList<QWidget*> children = findChildren<QWidget*>();
    for (QWidget* child : children)
        child->blockSignals(block);
}

DetailPage::ScrollContent DetailPage::addScrollContent(QLayout* outer)
{
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame_detailMainFrame"));
    frame->setFrameShape(QFrame::NoFrame);
    outer->addWidget(frame);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setObjectName(QStringLiteral("verticalLayout_14"));
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);
    auto* scroll = new QScrollArea(frame);
    scroll->setObjectName(QStringLiteral("scrollArea_content"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    frameLayout->addWidget(scroll);
    // Made without a parent: it belongs to nobody until the caller passes it to setWidget() of the
    // scroll area, which takes ownership.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("widget_content"));
    return { scroll, content };
}

DetailPage::DetailsGrid DetailPage::addDetailsGrid(QLayout* outer, QWidget* heading)
{
    const auto [scroll, content] = addScrollContent(outer);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setObjectName(QStringLiteral("verticalLayout_13"));
    contentLayout->setSpacing(0);
    contentLayout->setContentsMargins(0, 0, 0, 9);
    contentLayout->addSpacing(10);
    // Adding the heading to the layout also makes it a child of the content widget.
    if (heading)
        contentLayout->addWidget(heading);
    auto* details = new QFrame(content);
    details->setObjectName(QStringLiteral("frame_detailBelegeDetails"));
    details->setFrameShape(QFrame::NoFrame);
    contentLayout->addWidget(details);
    contentLayout->addStretch();
    // The content is handed over after its layout was set; QScrollArea requires this order to size
    // the widget by its layout.
    scroll->setWidget(content);

    // Built directly on the frame, so a page can get the frame back with grid->parentWidget() and
    // use it as the parent of its panels.
    auto* grid = new QGridLayout(details);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(12);
    grid->setContentsMargins(0, 0, 0, 0);
    return { scroll, grid };
}

// The flag picks the object names and the caption; the structure is the same for both kinds. The
// layout ends with the list and without a stretch, so that a page can append further widgets.
DetailPage::ChipPanel DetailPage::addChipPanel(QWidget* parent, bool categories, const QString& chooseText)
{
    ChipPanel chips;
    chips.panel = new QWidget(parent);
    chips.panel->setObjectName(
        categories ? QStringLiteral("panel_kategorien") : QStringLiteral("panel_personenUndLinks"));
    chips.layout = new QVBoxLayout(chips.panel);
    chips.layout->setObjectName(categories ? QStringLiteral("vLayout_kategorien") : QStringLiteral("vLayout_personen"));
    // The panel of the persons keeps the spacing of the widget style.
    if (categories)
        chips.layout->setSpacing(6);
    chips.layout->setContentsMargins(0, 0, 0, 0);
    chips.layout->addWidget(categories
            ? makeLabel(QStringLiteral("label_kategorien"), QStringLiteral("Kategorien"), chips.panel)
            : makeLabel(QStringLiteral("label_personen"), QStringLiteral("Personen"), chips.panel));
    chips.choose = new HoverButton(chooseText, chips.panel);
    chips.choose->setObjectName(
        categories ? QStringLiteral("pushButton_chooseKategorien") : QStringLiteral("pushButton_choosePersonen"));
    // The button can be clicked but is left out of the tab order, like the list below it.
    chips.choose->setFocusPolicy(Qt::NoFocus);
    BMStyle::styleButton(chips.choose, BMStyle::ButtonDialogSecondary, QString());
    chips.layout->addWidget(chips.choose);
    chips.list = makeList(
        categories ? QStringLiteral("listView_kategorien") : QStringLiteral("listView_personen"), chips.panel);
    chips.layout->addWidget(chips.list);
    return chips;
}

QListView* DetailPage::makeList(const QString& name, QWidget* parent)
{
    auto* list = new QListView(parent);
    list->setObjectName(name);
    list->setFocusPolicy(Qt::NoFocus);
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return list;
}

QLabel* DetailPage::makeLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

DcDocViewModel* DetailPage::attachChipList(QListView* view, DcViewModelProxyLinked* proxy, int modelNumber, int role)
{
    DcDocViewModel* model = m_belegManager->docManager()->viewModel(modelNumber);
    proxy->setSourceModel(model);
    view->setModel(proxy);
    // Has to follow setModel(): QListView ignores a column that its current model does not have.
    view->setModelColumn(DcDocViewModel::NameColumn);
    // A view does not take ownership of its delegate, so the view is given as the parent and
    // deletes it in the end.
    view->setItemDelegate(new LabelDelegate(role, view));
    return model;
}

// The height is the number of rows times the height of the first, so the rows are taken to be
// equally high: 3 rows of 24 pixels give 72. Without rows the list shrinks to 0 and no size hint
// is asked for, since there is no row to measure.
void DetailPage::fitChipList(QListView* view, DcViewModelProxyLinked* proxy)
{
    // The row count below is right only after filtering anew, because links may have changed
    // without the proxy noticing.
    proxy->invalidate();
    const int rows = proxy->rowCount();
    view->setFixedHeight(rows > 0 ? rows * view->sizeHintForRow(0) : 0);
}

// Leaves the height of the list as it is; the caller runs fitChipList() afterwards.
void DetailPage::showLinkedTo(DcViewModelProxyLinked* proxy, const QList<DcDocument*>& documents)
{
    proxy->setReferenceDocuments(documents);
    proxy->sort(DcDocViewModel::NameColumn, Qt::AscendingOrder);
}

// On cancel, chosen is left untouched. exec() runs an event loop of its own, so documents and the
// selection may change before it returns, and the caller has to check its own pointers again.
bool DetailPage::chooseDocuments(bool categories, const QList<DcDocument*>& preselected, QList<DcDocument*>& chosen)
{
    DcDocViewModel* model
        = m_belegManager->docManager()->viewModel(categories ? BelegManager::CategoryModel : BelegManager::PersonModel);
    SelectDocumentsDialog dialog(m_belegManager, model, preselected,
        categories ? QStringLiteral("Kategorien") : QStringLiteral("Personen"), { categories ? 1 : 2 }, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Copied out before the dialog, a local object, is destroyed.
    chosen = dialog.selectedDocuments();
    return true;
}
