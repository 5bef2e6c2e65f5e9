/*
 * Edits several receipts at once: one shared date, plus the categories and persons they have in
 * common. setDocuments stores the list, points both proxies at it and fills the date field; after
 * that, m_documents is what the writes go to. A date signal leads through saveIfModified to
 * saveFields and on to the commit, while choose links straight to the documents. An empty
 * m_documents marks a detached page, on which saving and choosing do nothing.
 */
#include "detailpagemulti.h"

#include "belegmanager.h"
#include "bmmessage.h"
#include "dcdocbeleg.h"
#include "dcviewmodelproxylinkedtoall.h"
#include "hoverbutton.h"
#include "qivdateedit.h"
#include "stylesheetmanager.h"

#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QVBoxLayout>

DetailPageMulti::DetailPageMulti(QWidget* parent, BelegManager* manager)
    : DetailPage(parent, manager)
{
    // Comes first because the connections and chip lists below use the widgets it creates.
    setupUi();
    connect(m_date, &QIVDateEdit::emptyDateIsSet, this, &DetailPageMulti::saveIfModified);
    m_kategorienProxy = new DcViewModelProxyLinkedToAll(this);
    m_personenProxy = new DcViewModelProxyLinkedToAll(this);
    connect(m_chooseKategorien, &QPushButton::clicked, this, &DetailPageMulti::slot_chooseKategorien);
    // The chips' remove button unlinks the category or person from every receipt shown.
    setupChipList(m_kategorien, m_kategorienProxy, BelegManager::CategoryModel, DcDocViewModel::UnlinkRole,
        &DetailPageMulti::slot_kategorienModelChanged);
    slot_kategorienModelChanged();
    connect(m_choosePersonen, &QPushButton::clicked, this, &DetailPageMulti::slot_choosePersonen);
    setupChipList(m_personen, m_personenProxy, BelegManager::PersonModel, DcDocViewModel::UnlinkRole,
        &DetailPageMulti::slot_personenModelChanged);
    slot_personenModelChanged();
}

DetailPageMulti::~DetailPageMulti() = default;

void DetailPageMulti::setupUi()
{
    setObjectName(QStringLiteral("DetailPageMulti"));
    resize(388, 471);
    auto* outer = new QGridLayout(this);
    outer->setObjectName(QStringLiteral("gridLayout_2"));
    outer->setContentsMargins(0, 0, 0, 0);
    auto* heading = makeLabel(QStringLiteral("label_gemeinsameBeleginformationen"),
        QStringLiteral("<span style=\"font-weight:600;\">Gemeinsame Beleginformationen</span>"), this);
    heading->setTextFormat(Qt::RichText);
    QGridLayout* grid = addDetailsGrid(outer, heading).grid;
    QWidget* details = grid->parentWidget();
    auto* syncInfo = new QWidget(details);
    syncInfo->setObjectName(QStringLiteral("widget_syncInfo"));
    auto* syncLayout = new QGridLayout(syncInfo);
    syncLayout->setObjectName(QStringLiteral("gridLayout_syncInfo"));
    syncLayout->setContentsMargins(0, 0, 0, 0);
    syncLayout->addWidget(makeLabel(QStringLiteral("label_datum"), QStringLiteral("Datum"), syncInfo), 0, 0);
    m_date = new QIVDateEdit(syncInfo);
    m_date->setObjectName(QStringLiteral("dateEdit_datum"));
    syncLayout->addWidget(m_date, 1, 0);
    grid->addWidget(syncInfo, 1, 0);

    const ChipPanel kategorien = addChipPanel(details, true, QStringLiteral("Kategorie auswählen"));
    m_chooseKategorien = kategorien.choose;
    m_kategorien = kategorien.list;
    kategorien.layout->addStretch();
    grid->addWidget(kategorien.panel, 2, 0);
    const ChipPanel personen = addChipPanel(details, false, QStringLiteral("Person auswählen"));
    m_choosePersonen = personen.choose;
    m_personen = personen.list;
    personen.layout->addStretch();
    grid->addWidget(personen.panel, 2, 1);
    // The expanding spacers in column 2 and row 3 take the spare room, which keeps the date and
    // both chip panels at the top left.
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);
}

void DetailPageMulti::loadStyleSheet()
{
    setStyleSheet(StylesheetManager::instance()->stylesheet(QStringLiteral("DetailPageMulti.css")));
}

void DetailPageMulti::setDocuments(const QList<DcDocument*>& documents)
{
    Q_EMIT captionChanged(QStringLiteral("(%1) BELEGE BEARBEITEN").arg(documents.size()), true);
    // Stored before the date is set below, because setDate can run saveIfModified at once, which
    // would otherwise write the new date into the receipts shown before.
    m_documents = documents;
    showLinkedTo(m_kategorienProxy, documents);
    showLinkedTo(m_personenProxy, documents);
    slot_kategorienModelChanged();
    slot_personenModelChanged();

    // Collects the different dates and stops at the second, since two already rule out a common
    // one. For 3 May, 3 May and 4 May the list ends with two entries and the field is emptied. A
    // document that is no receipt counts as an invalid date, so next to a dated receipt it empties
    // the field too.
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
    // Cleared before the date is emptied, so that a save set off by the field finds no receipts
    // and returns early.
    m_documents.clear();
    m_date->setEmptyDate(true);
}

void DetailPageMulti::saveFields()
{
    // A date still being typed counts as confirmed; text that is no date keeps the shown date.
    m_date->confirmText();
    const QDate date = m_date->date();
    // An empty field can stand for differing dates, so returning here leaves each receipt its own.
    // The return also comes before the signals are blocked, so it cannot leave them blocked.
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
    // Called even if saveFields wrote no date, since other changes, such as links added in choose,
    // may still be waiting for the commit.
    return BMMessage::saveChanges(this, m_belegManager->docManager());
}

void DetailPageMulti::slot_kategorienModelChanged()
{
    fitChipList(m_kategorien, m_kategorienProxy);
}

void DetailPageMulti::slot_personenModelChanged()
{
    fitChipList(m_personen, m_personenProxy);
}

void DetailPageMulti::choose(bool categories)
{
    if (m_documents.isEmpty())
        return;
    QList<DcDocument*> chosen;
    if (!chooseDocuments(categories, m_documents, chosen))
        return;
    // Adds the same choice to each document; this method does not commit, that is left to
    // saveIfModified.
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
