/*
 * Edits the receipt in m_receipt and shows its categories, persons and tax cases in three lists.
 * setDocuments() picks the receipt and filters the lists, refreshPage() then loads the fields, and
 * their change signals run saveFields(), which writes them into the receipt in memory.
 * saveIfModified() does this once more and commits through the document manager. Child signals are
 * blocked while fields are filled, so that loading does not count as an edit. Without a receipt
 * the writing methods do nothing.
 */
#include "detailpagebeleg.h"

#include "belegmanager.h"
#include "bmmessage.h"
#include "bmstyle.h"
#include "dcdocbeleg.h"
#include "dcdocviewmodel.h"
#include "dcviewmodelproxylinked.h"
#include "filecleaner.h"
#include "focusinselector.h"
#include "hoverbutton.h"
#include "metricmanager.h"
#include "qivdateedit.h"
#include "stringfunctions.h"
#include "stylesheetmanager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <cmath>

DetailPageBeleg::DetailPageBeleg(QWidget* parent, BelegManager* manager)
    : DetailPage(parent, manager)
{
    // Comes first, since everything below works on the widgets made there.
    setupUi();

    const QIcon euro(BMStyle::pixmap(QStringLiteral("euro")));
    m_amount->addAction(euro, QLineEdit::TrailingPosition);
    m_calculated->addAction(euro, QLineEdit::TrailingPosition);
    m_vat->lineEdit()->addAction(QIcon(BMStyle::pixmap(QStringLiteral("prozent"))), QLineEdit::TrailingPosition);
    for (QLineEdit* edit : { m_amount, m_calculated, m_vat->lineEdit() })
        edit->setAlignment(Qt::AlignRight);
    // Numbers from 0 to 100000000 with up to two decimals are accepted, with a decimal comma as in
    // "12,50" and without exponents. The locale has to be the one saveFields() parses with, or
    // accepted text could be read as another number.
    for (QLineEdit* edit : { m_amount, m_vat->lineEdit() }) {
        auto* validator = new QDoubleValidator(0.0, 100000000.0, 2, this);
        validator->setLocale(StringFunctions::germanLocale());
        validator->setNotation(QDoubleValidator::StandardNotation);
        edit->setValidator(validator);
    }
    m_vat->addItems({ QString(), QStringLiteral("7"), QStringLiteral("19") });
    // The rates' list takes its row height and margins from the page's style sheet.
    m_vat->setItemDelegate(new QStyledItemDelegate(m_vat));
    m_date->setEmptyDate(true);
    auto* selector = new FocusInSelector(this);
    for (QObject* watched : std::initializer_list<QObject*> { m_number, m_amount, m_note, m_vat->lineEdit() })
        watched->installEventFilter(selector);
    // These signals write the fields back while the user works. The note has no connection, and
    // the date is connected only through emptyDateIsSet; other changes to them are picked up by
    // the next saveFields(), at the latest the one in saveIfModified().
    connect(m_number, &QLineEdit::editingFinished, this, &DetailPageBeleg::saveFields);
    connect(m_amount, &QLineEdit::editingFinished, this, &DetailPageBeleg::saveFields);
    connect(m_date, &QIVDateEdit::emptyDateIsSet, this, &DetailPageBeleg::saveFields);
    // For an editable box this fires on each keystroke, so typing "19" runs saveFields() for "1"
    // and again for "19".
    connect(m_vat, &QComboBox::currentTextChanged, this, &DetailPageBeleg::saveFields);
    // clicked comes from the user and not from setChecked(), so loading a receipt does not trigger
    // it.
    connect(m_netto, &QCheckBox::clicked, this, &DetailPageBeleg::saveFields);

    // Starts empty; setPreviewWidget() puts the preview in later.
    m_assetLayout = new QVBoxLayout(m_assetPanel);
    m_assetLayout->setContentsMargins(0, 0, 0, 0);
    m_assetLayout->setSpacing(0);

    m_kategorienProxy = new DcViewModelProxyLinked(this);
    m_personenProxy = new DcViewModelProxyLinked(this);
    m_linkedToProxy = new DcViewModelProxyLinked(this);
    // The view model is shared through the document manager, so the removal of a chip arrives as a
    // signal of the model. setupChipList() gives null when the manager has no such model, and then
    // there is nothing to connect.
    if (DcDocViewModel* categories = setupChipList(m_kategorien, m_kategorienProxy, BelegManager::CategoryModel,
            DcDocViewModel::UnlinkRole, &DetailPageBeleg::slot_kategorienModelChanged))
        connect(categories, &DcDocViewModel::unlinkDocRequested, this, &DetailPageBeleg::slot_unlinkDocument);
    connect(m_chooseKategorien, &QPushButton::clicked, this, &DetailPageBeleg::slot_chooseKategorien);
    if (DcDocViewModel* taxCases = m_belegManager->docManager()->viewModel(BelegManager::TaxCaseModel))
        taxCases->sort(DcDocViewModel::NameColumn, Qt::AscendingOrder);
    // Links with tax cases are shown but not removed here: this list gets no unlink connection and
    // no chooser button.
    setupChipList(m_linkedTo, m_linkedToProxy, BelegManager::TaxCaseModel, Qt::UserRole,
        &DetailPageBeleg::slot_linkedToModelChanged);
    if (DcDocViewModel* persons = setupChipList(m_personen, m_personenProxy, BelegManager::PersonModel,
            DcDocViewModel::UnlinkRole, &DetailPageBeleg::slot_personenModelChanged))
        connect(persons, &DcDocViewModel::unlinkDocRequested, this, &DetailPageBeleg::slot_unlinkDocument);
    connect(m_choosePersonen, &QPushButton::clicked, this, &DetailPageBeleg::slot_choosePersonen);
    // Gives the lists their first height and sets the visibility of the label before any model has
    // signalled a change.
    slot_kategorienModelChanged();
    slot_personenModelChanged();
    slot_linkedToModelChanged();
}

DetailPageBeleg::~DetailPageBeleg() = default;

// Creates the widgets and arranges them without connecting anything. In the grid, row 1 holds the
// fields and the asset panel and row 2 the categories and persons.
void DetailPageBeleg::setupUi()
{
    setObjectName(QStringLiteral("DetailPageBeleg"));
    resize(616, 781);
    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_3"));
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    const auto [scroll, grid] = addDetailsGrid(outer);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The panels become children of the frame that carries the grid.
    QWidget* details = grid->parentWidget();
    auto* controls = new QWidget(details);
    controls->setObjectName(QStringLiteral("panel_controls"));
    m_assetPanel = new QWidget(details);
    m_assetPanel->setObjectName(QStringLiteral("panel_asset"));
    const ChipPanel kategorien = addChipPanel(details, true, QStringLiteral("Kategorien auswählen"));
    m_chooseKategorien = kategorien.choose;
    m_kategorien = kategorien.list;
    kategorien.layout->addStretch();
    const ChipPanel personen = addChipPanel(details, false, QStringLiteral("Personen auswählen"));
    m_choosePersonen = personen.choose;
    m_personen = personen.list;
    // The tax case links share the panel of the persons, below its list. The label is kept as a
    // member because slot_linkedToModelChanged() hides it when there are no links.
    m_linkedToLabel = makeLabel(QStringLiteral("label_linkedTo"), QStringLiteral("Verknüpfungen"), personen.panel);
    m_linkedToLabel->setMinimumHeight(20);
    personen.layout->addWidget(m_linkedToLabel);
    m_linkedTo = makeList(QStringLiteral("listView_linkedTo"), personen.panel);
    personen.layout->addWidget(m_linkedTo);
    personen.layout->addStretch();
    grid->addWidget(controls, 1, 0);
    grid->addWidget(m_assetPanel, 1, 1);
    grid->addWidget(kategorien.panel, 2, 0);
    grid->addWidget(personen.panel, 2, 1);
    // The expanding third column takes up spare width, so that the panels stay on the left.
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);

    auto* controlsGrid = new QGridLayout(controls);
    controlsGrid->setObjectName(QStringLiteral("gridLayout_controls"));
    controlsGrid->setContentsMargins(0, 0, 0, 0);
    controlsGrid->addWidget(makeLabel(QStringLiteral("label_datum"), QStringLiteral("Datum"), controls), 0, 0);
    controlsGrid->addWidget(
        makeLabel(QStringLiteral("label_belegnummer"), QStringLiteral("Belegnummer"), controls), 0, 1);
    m_date = new QIVDateEdit(controls);
    m_date->setObjectName(QStringLiteral("dateEdit_datum"));
    controlsGrid->addWidget(m_date, 1, 0);
    m_number = new QLineEdit(controls);
    m_number->setObjectName(QStringLiteral("lineEdit_belegNummer"));
    controlsGrid->addWidget(m_number, 1, 1);
    controlsGrid->addWidget(makeLabel(QStringLiteral("label_betrag"), QStringLiteral("Betrag"), controls), 2, 0);
    m_amount = new QLineEdit(controls);
    m_amount->setObjectName(QStringLiteral("lineEdit_betrag"));
    controlsGrid->addWidget(m_amount, 3, 0);
    m_netto = new QCheckBox(QStringLiteral("Netto"), controls);
    m_netto->setObjectName(QStringLiteral("checkBox_netto"));
    controlsGrid->addWidget(m_netto, 3, 1);
    controlsGrid->addWidget(
        makeLabel(QStringLiteral("label_umsatzsteuer"), QStringLiteral("Umsatzsteuersatz"), controls), 4, 0);
    m_calculatedLabel = makeLabel(QStringLiteral("label_betrag_berechnet"), QStringLiteral("Betrag"), controls);
    controlsGrid->addWidget(m_calculatedLabel, 4, 1);
    m_vat = new QComboBox(controls);
    m_vat->setObjectName(QStringLiteral("comboBox_umsatzsteuer"));
    m_vat->setEditable(true);
    // A typed rate stays in the edit field and is not added to the list of suggestions on Enter.
    m_vat->setInsertPolicy(QComboBox::NoInsert);
    controlsGrid->addWidget(m_vat, 5, 0);
    m_calculated = new QLineEdit(controls);
    m_calculated->setObjectName(QStringLiteral("lineEdit_betrag_berechnet"));
    // The field shows a result of updateCalculatedAmount() and is not read back by saveFields().
    m_calculated->setReadOnly(true);
    m_calculated->setFocusPolicy(Qt::NoFocus);
    controlsGrid->addWidget(m_calculated, 5, 1);
    auto* syncInfo = new QWidget(controls);
    syncInfo->setObjectName(QStringLiteral("widget_syncInfo"));
    auto* syncLayout = new QGridLayout(syncInfo);
    syncLayout->setObjectName(QStringLiteral("gridLayout_syncInfo"));
    syncLayout->setSpacing(0);
    syncLayout->setContentsMargins(0, 0, 0, 0);
    syncLayout->addItem(new QSpacerItem(0, 0), 0, 0);
    controlsGrid->addWidget(syncInfo, 6, 0);
    controlsGrid->addWidget(makeLabel(QStringLiteral("label_notiz"), QStringLiteral("Notiz"), controls), 9, 0);
    m_note = new QPlainTextEdit(controls);
    m_note->setObjectName(QStringLiteral("textEdit_notiz"));
    // Tab would otherwise be inserted into the note, and the keyboard could not leave the field
    // with it.
    m_note->setTabChangesFocus(true);
    controlsGrid->addWidget(m_note, 10, 0, 1, 2);
    MetricManager* metrics = MetricManager::instance();
    controlsGrid->setVerticalSpacing(metrics->scale(6));
    controlsGrid->setHorizontalSpacing(metrics->scale(12));

    // Each call puts the second widget behind the first, so the calls have to follow the wanted
    // order from front to back.
    setTabOrder(scroll, m_date);
    setTabOrder(m_date, m_number);
    setTabOrder(m_number, m_amount);
    setTabOrder(m_amount, m_netto);
    setTabOrder(m_netto, m_vat);
    setTabOrder(m_vat, m_calculated);
    setTabOrder(m_calculated, m_note);
}

void DetailPageBeleg::loadStyleSheet()
{
    setStyleSheet(StylesheetManager::instance()->stylesheet(QStringLiteral("DetailPageBeleg.css")));
}

// Takes a preview into the asset panel, or lets go of the current one when given null; null
// without a preview does nothing.
void DetailPageBeleg::setPreviewWidget(QWidget* preview)
{
    if (preview) {
        m_preview = preview;
        preview->setParent(m_assetPanel);
        m_assetLayout->addWidget(preview);
        // setParent() hides a widget, so it has to be shown again explicitly.
        preview->show();
    } else if (m_preview) {
        // The widget leaves the layout but is neither deleted nor given another parent. It stays a
        // child of the asset panel, and is destroyed with it, unless somebody reparents it.
        m_assetLayout->removeWidget(m_preview);
        m_preview = nullptr;
    }
}

// The lists follow all the documents, but the fields belong to the first one. If that is not a
// DcDocBeleg, the cast gives null and the page behaves as without a receipt. The fields are not
// filled here but by refreshPage(), and edits to the former receipt are not saved, so
// saveIfModified() has to run before.
void DetailPageBeleg::setDocuments(const QList<DcDocument*>& documents)
{
    m_receipt = documents.isEmpty() ? nullptr : qobject_cast<DcDocBeleg*>(documents.first());
    showLinkedTo(m_kategorienProxy, documents);
    slot_kategorienModelChanged();
    showLinkedTo(m_personenProxy, documents);
    slot_personenModelChanged();
    showLinkedTo(m_linkedToProxy, documents);
    slot_linkedToModelChanged();
}

// Drops the pointer without saving; from then on the slots and saveFields() return early. The
// lists and fields keep what they show.
void DetailPageBeleg::detachDocuments()
{
    m_receipt = nullptr;
}

// Turns a rate into the text of the field: 0 gives an empty text, 19 gives "19", 7.5 becomes
// "7,50" and then "7,5", and 8.25 stays "8,25".
QString DetailPageBeleg::vatText(double rate)
{
    if (rate == 0.0)
        return QString();
    const double fraction = rate - std::floor(rate);
    if (fraction == 0.0)
        return QString::number(rate, 'g', 6);
    // Two decimals carry every rate the field accepts; a trailing zero is dropped ("7,5").
    QString text = StringFunctions::germanLocale().toString(rate, 'f', 2);
    // The German locale separates thousands with a dot, which is taken out: "1.234,50" becomes
    // "1234,50".
    text.remove(QLatin1Char('.'));
    if (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text;
}

// Writes into the edit field and does not select an entry, so that a rate missing from the list
// can be shown too. saveFields() reads the same text through currentText().
void DetailPageBeleg::showVat(double rate)
{
    m_vat->lineEdit()->setText(vatText(rate));
}

// Loads the fields from the receipt, or shows the default rate and the default net setting when
// there is none. Answers true in both cases.
bool DetailPageBeleg::refreshPage()
{
    // Without the block, setting the rate would emit currentTextChanged and run saveFields() while
    // the page is still being filled.
    blockChildSignals(true);
    const QLocale& german = StringFunctions::germanLocale();
    if (m_receipt) {
        m_amount->setText(german.toString(m_receipt->amount(), 'f', 2));
        m_note->setPlainText(m_receipt->comment());
        m_number->setText(m_receipt->number());
        m_netto->setChecked(m_receipt->netto());
        m_date->setDate(m_receipt->belegDate());
        showVat(m_receipt->vat());
        updateCalculatedAmount();
        // Gets through despite the block, which covers the child widgets but not the page that
        // emits this.
        Q_EMIT captionChanged(m_receipt->name(), false);
    } else {
        m_number->clear();
        m_note->clear();
        m_amount->clear();
        m_vat->setEditText(QString());
        m_netto->setChecked(m_defaultNetto);
        m_date->setEmptyDate(true);
        showVat(m_defaultVat);
    }
    blockChildSignals(false);
    return true;
}

// Shows the counterpart of the entered amount: the gross amount when the receipt is marked as net,
// else the net amount. It reads the receipt and not the widgets, so new values have to be stored
// there first.
void DetailPageBeleg::updateCalculatedAmount()
{
    if (!m_receipt)
        return;
    double value = 0.0;
    if (m_receipt->netto()) {
        m_calculatedLabel->setText(QStringLiteral("Betrag (brutto)"));
        value = m_receipt->grossAmount();
    } else {
        m_calculatedLabel->setText(QStringLiteral("Betrag (netto)"));
        value = m_receipt->netAmount();
    }
    m_calculated->setText(StringFunctions::germanLocale().toString(value, 'f', 2));
}

// Copies the fields into the receipt, whichever of them has changed. The receipt changes in memory
// only; committing is left to saveIfModified().
void DetailPageBeleg::saveFields()
{
    if (!m_receipt)
        return;
    // The lines below change the amount field and confirm the date; a signal from either would
    // otherwise start this method again from within.
    blockChildSignals(true);
    const QLocale& german = StringFunctions::germanLocale();
    bool ok = false;
    // An empty or unreadable amount counts as 0.
    double amount = german.toDouble(m_amount->text().trimmed(), &ok);
    m_receipt->setAmount(ok ? amount : 0.0);
    // Written back from the receipt, so the field shows the stored amount in its usual form:
    // "12,5" becomes "12,50" and an empty field "0,00".
    m_amount->setText(german.toString(m_receipt->amount(), 'f', 2));
    m_receipt->setComment(m_note->toPlainText());
    m_receipt->setNetto(m_netto->isChecked());
    m_receipt->setNumber(m_number->text());
    // Unlike the amount, the rate is not written back into its field, because this also runs
    // during typing and would change the text under the cursor. An empty field, as vatText() shows
    // for 0, is stored as 0 again.
    const double vat = german.toDouble(m_vat->currentText().trimmed(), &ok);
    m_receipt->setVat(ok ? vat : 0.0);
    // A date still being typed counts as confirmed; text that is no date keeps the stored date.
    m_date->confirmText();
    m_receipt->setBelegDate(m_date->date());
    updateCalculatedAmount();
    blockChildSignals(false);
}

// Answers true without a receipt, as there is nothing to save; otherwise the answer is that of the
// commit.
bool DetailPageBeleg::saveIfModified()
{
    if (!m_receipt)
        return true;
    // Collects edits that no signal has announced, such as the note, before the changes are
    // committed.
    saveFields();
    FileCleaner::instance().cleanUp();
    // A failed save keeps what was typed in the receipt, pending for the next one.
    return BMMessage::saveChanges(this, m_belegManager->docManager());
}

void DetailPageBeleg::slot_kategorienModelChanged()
{
    fitChipList(m_kategorien, m_kategorienProxy);
}

void DetailPageBeleg::slot_personenModelChanged()
{
    fitChipList(m_personen, m_personenProxy);
}

// Hides the label along with the empty list. The row count is asked after fitChipList(), which has
// filtered the proxy anew.
void DetailPageBeleg::slot_linkedToModelChanged()
{
    fitChipList(m_linkedTo, m_linkedToProxy);
    m_linkedToLabel->setVisible(m_linkedToProxy->rowCount() > 0);
}

// Replaces the links of one kind by the choice made in the dialog, which starts with the present
// links selected. Cancelling leaves them as they are.
void DetailPageBeleg::choose(bool categories)
{
    if (!m_receipt)
        return;
    const QList<int> docTypes = categories ? BelegManager::categoryDocTypes() : BelegManager::personDocTypes();
    const QList<DcDocument*> current = m_receipt->linkedDocumentsOfTypes(docTypes);
    QList<DcDocument*> chosen;
    // The receipt may have gone while the dialog was open.
    if (!chooseDocuments(categories, current, chosen) || !m_receipt)
        return;
    // Unlinking has to come before linking. With A and B linked and B and C chosen, the first call
    // removes A and B and the second links B and C; the other way round, B would be lost.
    m_receipt->unlinkAll(current, false);
    m_receipt->linkAll(chosen, false);
}

void DetailPageBeleg::slot_chooseKategorien()
{
    choose(true);
}

void DetailPageBeleg::slot_choosePersonen()
{
    choose(false);
}

// Serves both the categories and the persons. Since the request comes from a shared model, it can
// arrive while the page has no receipt and is then ignored.
void DetailPageBeleg::slot_unlinkDocument(DcDocument* doc)
{
    if (m_receipt && doc)
        m_receipt->unlink(doc, true, false);
}

// The name is no field of this page and bypasses saveFields(): it goes straight into the receipt
// and is committed with the next save.
void DetailPageBeleg::slot_nameChanged(const QString& name)
{
    if (m_receipt)
        m_receipt->setName(name);
}
