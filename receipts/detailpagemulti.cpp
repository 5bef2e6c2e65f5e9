#include "detailpagemulti.h"

#include "belegmanager.h"
#include "bmmessage.h"
#include "bmstyle.h"
#include "dcdocbeleg.h"
#include "dcdocviewmodel.h"
#include "dcviewmodelproxylinkedtoall.h"
#include "hoverbutton.h"
#include "labeldelegate.h"
#include "qivdateedit.h"
#include "selectdocumentsdialog.h"
#include "stylesheetmanager.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QListView* makeList(const QString& name, QWidget* parent)
{
    auto* list = new QListView(parent);
    list->setObjectName(name);
    list->setFocusPolicy(Qt::NoFocus);
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return list;
}

} // namespace

DetailPageMulti::DetailPageMulti(QWidget* parent, BelegManager* manager)
    : DetailPage(parent, manager)
{
    setupUi();
    connect(m_date, &QIVDateEdit::emptyDateIsSet, this, &DetailPageMulti::saveIfModified);
    m_kategorienProxy = new DcViewModelProxyLinkedToAll(this);
    m_personenProxy = new DcViewModelProxyLinkedToAll(this);
    BMStyle::styleButton(static_cast<HoverButton*>(m_chooseKategorien), BMStyle::ButtonDialogSecondary, QString());
    connect(m_chooseKategorien, &QPushButton::clicked, this, &DetailPageMulti::slot_chooseKategorien);
    setupList(m_kategorien, m_kategorienProxy, 3, SLOT(slot_kategorienModelChanged()));
    BMStyle::styleButton(static_cast<HoverButton*>(m_choosePersonen), BMStyle::ButtonDialogSecondary, QString());
    connect(m_choosePersonen, &QPushButton::clicked, this, &DetailPageMulti::slot_choosePersonen);
    setupList(m_personen, m_personenProxy, 4, SLOT(slot_personenModelChanged()));
}

DetailPageMulti::~DetailPageMulti() = default;

void DetailPageMulti::setupUi()
{
    setObjectName(QStringLiteral("DetailPageMulti"));
    resize(388, 471);
    auto* outer = new QGridLayout(this);
    outer->setObjectName(QStringLiteral("gridLayout_2"));
    outer->setContentsMargins(0, 0, 0, 0);
    const auto [scroll, content] = addScrollContent(outer);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setObjectName(QStringLiteral("verticalLayout_13"));
    contentLayout->setSpacing(0);
    contentLayout->setContentsMargins(0, 0, 0, 9);
    contentLayout->addSpacing(10);
    auto* heading
        = new QLabel(QStringLiteral("<span style=\"font-weight:600;\">Gemeinsame Beleginformationen</span>"), content);
    heading->setObjectName(QStringLiteral("label_gemeinsameBeleginformationen"));
    heading->setTextFormat(Qt::RichText);
    contentLayout->addWidget(heading);
    auto* details = new QFrame(content);
    details->setObjectName(QStringLiteral("frame_detailBelegeDetails"));
    details->setFrameShape(QFrame::NoFrame);
    contentLayout->addWidget(details);
    contentLayout->addStretch();
    scroll->setWidget(content);

    auto* grid = new QGridLayout(details);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(12);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* syncInfo = new QWidget(details);
    syncInfo->setObjectName(QStringLiteral("widget_syncInfo"));
    auto* syncLayout = new QGridLayout(syncInfo);
    syncLayout->setObjectName(QStringLiteral("gridLayout_syncInfo"));
    syncLayout->setContentsMargins(0, 0, 0, 0);
    auto* dateLabel = new QLabel(QStringLiteral("Datum"), syncInfo);
    dateLabel->setObjectName(QStringLiteral("label_datum"));
    syncLayout->addWidget(dateLabel, 0, 0);
    m_date = new QIVDateEdit(syncInfo);
    m_date->setObjectName(QStringLiteral("dateEdit_datum"));
    syncLayout->addWidget(m_date, 1, 0);
    grid->addWidget(syncInfo, 1, 0);

    auto* kategorienPanel = new QWidget(details);
    kategorienPanel->setObjectName(QStringLiteral("panel_kategorien"));
    auto* kategorienLayout = new QVBoxLayout(kategorienPanel);
    kategorienLayout->setObjectName(QStringLiteral("vLayout_kategorien"));
    kategorienLayout->setSpacing(6);
    kategorienLayout->setContentsMargins(0, 0, 0, 0);
    auto* kategorienLabel = new QLabel(QStringLiteral("Kategorien"), kategorienPanel);
    kategorienLabel->setObjectName(QStringLiteral("label_kategorien"));
    kategorienLayout->addWidget(kategorienLabel);
    m_chooseKategorien = new HoverButton(QStringLiteral("Kategorie auswählen"), kategorienPanel);
    m_chooseKategorien->setObjectName(QStringLiteral("pushButton_chooseKategorien"));
    m_chooseKategorien->setFocusPolicy(Qt::NoFocus);
    kategorienLayout->addWidget(m_chooseKategorien);
    m_kategorien = makeList(QStringLiteral("listView_kategorien"), kategorienPanel);
    kategorienLayout->addWidget(m_kategorien);
    kategorienLayout->addStretch();
    grid->addWidget(kategorienPanel, 2, 0);

    auto* personenPanel = new QWidget(details);
    personenPanel->setObjectName(QStringLiteral("panel_personenUndLinks"));
    auto* personenLayout = new QVBoxLayout(personenPanel);
    personenLayout->setObjectName(QStringLiteral("vLayout_personen"));
    personenLayout->setContentsMargins(0, 0, 0, 0);
    auto* personenLabel = new QLabel(QStringLiteral("Personen"), personenPanel);
    personenLabel->setObjectName(QStringLiteral("label_personen"));
    personenLayout->addWidget(personenLabel);
    m_choosePersonen = new HoverButton(QStringLiteral("Person auswählen"), personenPanel);
    m_choosePersonen->setObjectName(QStringLiteral("pushButton_choosePersonen"));
    m_choosePersonen->setFocusPolicy(Qt::NoFocus);
    personenLayout->addWidget(m_choosePersonen);
    m_personen = makeList(QStringLiteral("listView_personen"), personenPanel);
    personenLayout->addWidget(m_personen);
    personenLayout->addStretch();
    grid->addWidget(personenPanel, 2, 1);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);
}

void DetailPageMulti::setupList(
    QListView* view, DcViewModelProxyLinkedToAll* proxy, int modelNumber, const char* changedSlot)
{
    DcDocViewModel* model = m_belegManager->docManager()->viewModel(modelNumber);
    proxy->setSourceModel(model);
    view->setModel(proxy);
    view->setModelColumn(2);
    view->setItemDelegate(new LabelDelegate(Qt::UserRole + 4, view));
    if (model) {
        connect(model, SIGNAL(rowsRemoved(QModelIndex, int, int)), this, changedSlot);
        connect(model, SIGNAL(rowsInserted(QModelIndex, int, int)), this, changedSlot);
        connect(model, SIGNAL(dataChanged(QModelIndex, QModelIndex, QList<int>)), this, changedSlot);
        connect(model, SIGNAL(modelReset()), this, changedSlot);
    }
    fitList(view, proxy);
}

void DetailPageMulti::fitList(QListView* view, DcViewModelProxyLinkedToAll* proxy)
{
    proxy->invalidate();
    const int rows = proxy->rowCount();
    view->setFixedHeight(rows > 0 ? rows * view->sizeHintForRow(0) : 0);
}

void DetailPageMulti::loadStyleSheet()
{
    setStyleSheet(StylesheetManager::instance()->stylesheet(QStringLiteral("DetailPageMulti.css")));
}

void DetailPageMulti::setDocuments(const QList<DcDocument*>& documents)
{
    Q_EMIT captionChanged(QStringLiteral("(%1) BELEGE BEARBEITEN").arg(documents.size()), true);
    m_documents = documents;
    m_kategorienProxy->setReferenceDocuments(documents);
    m_kategorienProxy->sort(2, Qt::AscendingOrder);
    m_personenProxy->setReferenceDocuments(documents);
    m_personenProxy->sort(2, Qt::AscendingOrder);
    slot_kategorienModelChanged();
    slot_personenModelChanged();

    QList<QDate> dates;
    for (DcDocument* document : documents) {
        auto* receipt = qobject_cast<DcDocBeleg*>(document);
        const QDate date = receipt ? receipt->belegDate() : QDate();
        if (!dates.contains(date))
            dates.append(date);
        if (dates.size() > 1)
            break;
    }
    // Setting the date announces it, which saves once: the shown date is common to all receipts or
    // the field is empty, so no receipt date changes.
    m_date->setDate(dates.size() == 1 ? dates.first() : QDate());
}

void DetailPageMulti::detachDocuments()
{
    m_documents.clear();
    m_date->setEmptyDate(true);
}

void DetailPageMulti::saveFields()
{
    // A date still being typed counts as confirmed; text that is no date keeps the shown date.
    m_date->confirmText();
    const QDate date = m_date->date();
    if (!date.isValid())
        return;
    blockSignals(true);
    for (DcDocument* document : std::as_const(m_documents)) {
        if (auto* receipt = qobject_cast<DcDocBeleg*>(document))
            receipt->setBelegDate(date);
    }
    blockSignals(false);
}

bool DetailPageMulti::saveIfModified()
{
    // A detached page has nothing to write (and its core may be going).
    if (m_documents.isEmpty())
        return true;
    saveFields();
    return BMMessage::saveChanges(this, m_belegManager->docManager());
}

void DetailPageMulti::slot_kategorienModelChanged()
{
    fitList(m_kategorien, m_kategorienProxy);
}

void DetailPageMulti::slot_personenModelChanged()
{
    fitList(m_personen, m_personenProxy);
}

void DetailPageMulti::choose(bool categories)
{
    if (m_documents.isEmpty())
        return;
    DcDocViewModel* model = m_belegManager->docManager()->viewModel(categories ? 3 : 4);
    SelectDocumentsDialog dialog(m_belegManager, model, m_documents,
        categories ? QStringLiteral("Kategorien") : QStringLiteral("Personen"), { categories ? 1 : 2 }, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QList<DcDocument*> chosen = dialog.selectedDocuments();
    for (DcDocument* document : std::as_const(m_documents))
        document->linkAll(chosen, false);
}

void DetailPageMulti::slot_chooseKategorien()
{
    choose(true);
}

void DetailPageMulti::slot_choosePersonen()
{
    choose(false);
}
