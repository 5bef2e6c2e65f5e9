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
#include "labeldelegate.h"
#include "metricmanager.h"
#include "pixmapmanager.h"
#include "qivdateedit.h"
#include "selectdocumentsdialog.h"
#include "stringfunctions.h"
#include "stylesheetmanager.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int RemoveRole = Qt::UserRole + 4;

QListView* makeList(const QString& name, QWidget* parent)
{
    auto* list = new QListView(parent);
    list->setObjectName(name);
    list->setFocusPolicy(Qt::NoFocus);
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return list;
}

QLabel* makeLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

} // namespace

DetailPageBeleg::DetailPageBeleg(QWidget* parent, BelegManager* manager)
    : DetailPage(parent, manager)
{
    setupUi();

    const QPixmap euro = BMStyle::pixmap(QStringLiteral("euro"));
    m_amount->addAction(QIcon(euro), QLineEdit::TrailingPosition);
    m_calculated->addAction(QIcon(euro), QLineEdit::TrailingPosition);
    m_vat->lineEdit()->addAction(QIcon(BMStyle::pixmap(QStringLiteral("prozent"))), QLineEdit::TrailingPosition);
    m_amount->setAlignment(Qt::AlignRight);
    m_calculated->setAlignment(Qt::AlignRight);
    m_vat->lineEdit()->setAlignment(Qt::AlignRight);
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
    connect(m_number, &QLineEdit::editingFinished, this, &DetailPageBeleg::saveFields);
    connect(m_amount, &QLineEdit::editingFinished, this, &DetailPageBeleg::saveFields);
    connect(m_date, &QIVDateEdit::emptyDateIsSet, this, &DetailPageBeleg::saveFields);
    connect(m_vat, &QComboBox::currentTextChanged, this, &DetailPageBeleg::saveFields);
    connect(m_netto, &QCheckBox::clicked, this, &DetailPageBeleg::saveFields);

    m_assetLayout = new QVBoxLayout(m_assetPanel);
    m_assetLayout->setContentsMargins(0, 0, 0, 0);
    m_assetLayout->setSpacing(0);

    m_kategorienProxy = new DcViewModelProxyLinked(this);
    m_personenProxy = new DcViewModelProxyLinked(this);
    m_linkedToProxy = new DcViewModelProxyLinked(this);
    setupList(m_kategorien, m_kategorienProxy, 3, RemoveRole, SLOT(slot_kategorienModelChanged()));
    connect(m_chooseKategorien, &QPushButton::clicked, this, &DetailPageBeleg::slot_chooseKategorien);
    if (DcDocViewModel* taxCases = m_belegManager->docManager()->viewModel(5))
        taxCases->sort(2, Qt::AscendingOrder);
    setupList(m_linkedTo, m_linkedToProxy, 5, Qt::UserRole, SLOT(slot_linkedToModelChanged()));
    setupList(m_personen, m_personenProxy, 4, RemoveRole, SLOT(slot_personenModelChanged()));
    connect(m_choosePersonen, &QPushButton::clicked, this, &DetailPageBeleg::slot_choosePersonen);
    slot_kategorienModelChanged();
    slot_personenModelChanged();
    slot_linkedToModelChanged();
}

DetailPageBeleg::~DetailPageBeleg() = default;

void DetailPageBeleg::setupUi()
{
    setObjectName(QStringLiteral("DetailPageBeleg"));
    resize(616, 781);
    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_3"));
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    const auto [scroll, content] = addScrollContent(outer);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setObjectName(QStringLiteral("verticalLayout_13"));
    contentLayout->setSpacing(0);
    contentLayout->setContentsMargins(0, 0, 0, 9);
    contentLayout->addSpacing(10);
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
    auto* controls = new QWidget(details);
    controls->setObjectName(QStringLiteral("panel_controls"));
    m_assetPanel = new QWidget(details);
    m_assetPanel->setObjectName(QStringLiteral("panel_asset"));
    auto* kategorienPanel = new QWidget(details);
    kategorienPanel->setObjectName(QStringLiteral("panel_kategorien"));
    auto* personenPanel = new QWidget(details);
    personenPanel->setObjectName(QStringLiteral("panel_personenUndLinks"));
    grid->addWidget(controls, 1, 0);
    grid->addWidget(m_assetPanel, 1, 1);
    grid->addWidget(kategorienPanel, 2, 0);
    grid->addWidget(personenPanel, 2, 1);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);

    auto* kategorienLayout = new QVBoxLayout(kategorienPanel);
    kategorienLayout->setObjectName(QStringLiteral("vLayout_kategorien"));
    kategorienLayout->setSpacing(6);
    kategorienLayout->setContentsMargins(0, 0, 0, 0);
    kategorienLayout->addWidget(
        makeLabel(QStringLiteral("label_kategorien"), QStringLiteral("Kategorien"), kategorienPanel));
    auto* chooseKategorien = new HoverButton(QStringLiteral("Kategorien auswählen"), kategorienPanel);
    chooseKategorien->setObjectName(QStringLiteral("pushButton_chooseKategorien"));
    chooseKategorien->setFocusPolicy(Qt::NoFocus);
    BMStyle::styleButton(chooseKategorien, BMStyle::ButtonDialogSecondary, QString());
    m_chooseKategorien = chooseKategorien;
    kategorienLayout->addWidget(chooseKategorien);
    m_kategorien = makeList(QStringLiteral("listView_kategorien"), kategorienPanel);
    kategorienLayout->addWidget(m_kategorien);
    kategorienLayout->addStretch();

    auto* personenLayout = new QVBoxLayout(personenPanel);
    personenLayout->setObjectName(QStringLiteral("vLayout_personen"));
    personenLayout->setContentsMargins(0, 0, 0, 0);
    personenLayout->addWidget(makeLabel(QStringLiteral("label_personen"), QStringLiteral("Personen"), personenPanel));
    auto* choosePersonen = new HoverButton(QStringLiteral("Personen auswählen"), personenPanel);
    choosePersonen->setObjectName(QStringLiteral("pushButton_choosePersonen"));
    choosePersonen->setFocusPolicy(Qt::NoFocus);
    BMStyle::styleButton(choosePersonen, BMStyle::ButtonDialogSecondary, QString());
    m_choosePersonen = choosePersonen;
    personenLayout->addWidget(choosePersonen);
    m_personen = makeList(QStringLiteral("listView_personen"), personenPanel);
    personenLayout->addWidget(m_personen);
    m_linkedToLabel = makeLabel(QStringLiteral("label_linkedTo"), QStringLiteral("Verknüpfungen"), personenPanel);
    m_linkedToLabel->setMinimumHeight(20);
    personenLayout->addWidget(m_linkedToLabel);
    m_linkedTo = makeList(QStringLiteral("listView_linkedTo"), personenPanel);
    personenLayout->addWidget(m_linkedTo);
    personenLayout->addStretch();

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
    m_vat->setInsertPolicy(QComboBox::NoInsert);
    controlsGrid->addWidget(m_vat, 5, 0);
    m_calculated = new QLineEdit(controls);
    m_calculated->setObjectName(QStringLiteral("lineEdit_betrag_berechnet"));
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
    m_note->setTabChangesFocus(true);
    controlsGrid->addWidget(m_note, 10, 0, 1, 2);
    MetricManager* metrics = MetricManager::instance();
    controlsGrid->setVerticalSpacing(metrics->scale(6));
    controlsGrid->setHorizontalSpacing(metrics->scale(12));

    setTabOrder(scroll, m_date);
    setTabOrder(m_date, m_number);
    setTabOrder(m_number, m_amount);
    setTabOrder(m_amount, m_netto);
    setTabOrder(m_netto, m_vat);
    setTabOrder(m_vat, m_calculated);
    setTabOrder(m_calculated, m_note);
}

void DetailPageBeleg::setupList(
    QListView* view, DcViewModelProxyLinked* proxy, int modelNumber, int role, const char* changedSlot)
{
    DcDocViewModel* model = m_belegManager->docManager()->viewModel(modelNumber);
    proxy->setSourceModel(model);
    view->setModel(proxy);
    view->setModelColumn(2);
    view->setItemDelegate(new LabelDelegate(role, view));
    if (!model)
        return;
    connect(model, SIGNAL(rowsRemoved(QModelIndex, int, int)), this, changedSlot);
    connect(model, SIGNAL(rowsInserted(QModelIndex, int, int)), this, changedSlot);
    connect(model, SIGNAL(dataChanged(QModelIndex, QModelIndex, QList<int>)), this, changedSlot);
    connect(model, SIGNAL(modelReset()), this, changedSlot);
    if (role == RemoveRole)
        connect(model, &DcDocViewModel::unlinkDocRequested, this, &DetailPageBeleg::slot_unlinkDocument);
}

void DetailPageBeleg::fitList(QListView* view, DcViewModelProxyLinked* proxy)
{
    proxy->invalidate();
    const int rows = proxy->rowCount();
    view->setFixedHeight(rows > 0 ? rows * view->sizeHintForRow(0) : 0);
}

void DetailPageBeleg::loadStyleSheet()
{
    setStyleSheet(StylesheetManager::instance()->stylesheet(QStringLiteral("DetailPageBeleg.css")));
}

void DetailPageBeleg::setPreviewWidget(QWidget* preview)
{
    if (preview) {
        m_preview = preview;
        preview->setParent(m_assetPanel);
        m_assetLayout->addWidget(preview);
        preview->show();
    } else if (m_preview) {
        m_assetLayout->removeWidget(m_preview);
        m_preview = nullptr;
    }
}

void DetailPageBeleg::setDocuments(const QList<DcDocument*>& documents)
{
    m_receipt = documents.isEmpty() ? nullptr : qobject_cast<DcDocBeleg*>(documents.first());
    m_kategorienProxy->setReferenceDocuments(documents);
    m_kategorienProxy->sort(2, Qt::AscendingOrder);
    slot_kategorienModelChanged();
    m_personenProxy->setReferenceDocuments(documents);
    m_personenProxy->sort(2, Qt::AscendingOrder);
    slot_personenModelChanged();
    m_linkedToProxy->setReferenceDocuments(documents);
    m_linkedToProxy->sort(2, Qt::AscendingOrder);
    slot_linkedToModelChanged();
}

void DetailPageBeleg::detachDocuments()
{
    m_receipt = nullptr;
}

QString DetailPageBeleg::vatText(double rate)
{
    if (rate == 0.0)
        return QString();
    const double fraction = rate - std::floor(rate);
    if (fraction == 0.0)
        return QString::number(rate, 'g', 6);
    // Two decimals carry every rate the field accepts; a trailing zero is dropped ("7,5").
    QString text = StringFunctions::germanLocale().toString(rate, 'f', 2);
    text.remove(QLatin1Char('.'));
    if (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text;
}

void DetailPageBeleg::showVat(double rate)
{
    m_vat->lineEdit()->setText(vatText(rate));
}

bool DetailPageBeleg::refreshPage()
{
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

void DetailPageBeleg::saveFields()
{
    if (!m_receipt)
        return;
    blockChildSignals(true);
    const QLocale& german = StringFunctions::germanLocale();
    bool ok = false;
    double amount = german.toDouble(m_amount->text().trimmed(), &ok);
    m_receipt->setAmount(ok ? amount : 0.0);
    m_amount->setText(german.toString(m_receipt->amount(), 'f', 2));
    m_receipt->setComment(m_note->toPlainText());
    m_receipt->setNetto(m_netto->isChecked());
    m_receipt->setNumber(m_number->text());
    const double vat = german.toDouble(m_vat->currentText().trimmed(), &ok);
    m_receipt->setVat(ok ? vat : 0.0);
    // A date still being typed counts as confirmed; text that is no date keeps the stored date.
    m_date->confirmText();
    m_receipt->setBelegDate(m_date->date());
    updateCalculatedAmount();
    blockChildSignals(false);
}

bool DetailPageBeleg::saveIfModified()
{
    if (!m_receipt)
        return true;
    saveFields();
    FileCleaner::instance().cleanUp();
    // A failed save keeps what was typed in the receipt, pending for the next one.
    return BMMessage::saveChanges(this, m_belegManager->docManager());
}

void DetailPageBeleg::slot_kategorienModelChanged()
{
    fitList(m_kategorien, m_kategorienProxy);
}

void DetailPageBeleg::slot_personenModelChanged()
{
    fitList(m_personen, m_personenProxy);
}

void DetailPageBeleg::slot_linkedToModelChanged()
{
    fitList(m_linkedTo, m_linkedToProxy);
    m_linkedToLabel->setVisible(m_linkedToProxy->rowCount() > 0);
}

void DetailPageBeleg::choose(bool categories)
{
    if (!m_receipt)
        return;
    const QList<int> docTypes = categories ? BelegManager::categoryDocTypes() : BelegManager::personDocTypes();
    const QList<DcDocument*> current = m_receipt->linkedDocumentsOfTypes(docTypes);
    DcDocViewModel* model = m_belegManager->docManager()->viewModel(categories ? 3 : 4);
    SelectDocumentsDialog dialog(m_belegManager, model, current,
        categories ? QStringLiteral("Kategorien") : QStringLiteral("Personen"), { categories ? 1 : 2 }, this);
    if (dialog.exec() != QDialog::Accepted || !m_receipt)
        return;
    m_receipt->unlinkAll(current, false);
    m_receipt->linkAll(dialog.selectedDocuments(), false);
}

void DetailPageBeleg::slot_chooseKategorien()
{
    choose(true);
}

void DetailPageBeleg::slot_choosePersonen()
{
    choose(false);
}

void DetailPageBeleg::slot_unlinkDocument(DcDocument* doc)
{
    if (m_receipt && doc)
        m_receipt->unlink(doc, true, false);
}

void DetailPageBeleg::slot_nameChanged(const QString& name)
{
    if (m_receipt)
        m_receipt->setName(name);
}
