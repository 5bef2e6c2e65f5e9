/*
 * Builds the print dialog and moves its values between the printer settings, the choice members
 * and the controls. Construction fills the members from the settings and the optional printer, and
 * writeControls shows them; accept goes the other way through readControls and hands parity,
 * confirmation and order to the settings. Copies and page range are not written back but read
 * through the getters, while a newly chosen printer name goes into the printer object at once. The
 * controls must exist before any of the read, write or update methods runs.
 */
#include "printerdlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QRadioButton* addRadio(QButtonGroup* group, QLayout* layout, const QString& text, const QString& objectName)
{
    auto* radio = new QRadioButton(text);
    radio->setObjectName(objectName);
    // The id is the number of buttons already in the group, so the first radio gets 0, the next 1
    // and so on. These ids are the choice values, which makes the order of the addRadio calls
    // significant.
    group->addButton(radio, group->buttons().size());
    layout->addWidget(radio);
    return radio;
}

QSpinBox* numberBox(const QString& objectName)
{
    auto* box = new QSpinBox;
    box->setObjectName(objectName);
    // The box also clamps what writeControls sets: 12000 would become 9999.
    box->setRange(1, 9999);
    return box;
}

QString printerState(const QPrinterInfo& printer)
{
    // An unknown or empty printer name gives a null info, for which the status stays blank.
    if (printer.isNull())
        return {};
    switch (printer.state()) {
    case QPrinter::Idle:
        return QStringLiteral("Bereit");
    case QPrinter::Active:
        return QStringLiteral("Druckt");
    case QPrinter::Aborted:
        return QStringLiteral("Abgebrochen");
    case QPrinter::Error:
        return QStringLiteral("Fehler");
    }
    return {};
}

} // namespace

PrinterDlg::PrinterDlg(QWidget* owner, PrinterSettingsInterface* settings, PrinterSettingsInterface::ePageType pageType,
    const QString& title, QPrinter* printer)
    : QDialog(owner)
    , m_settings(settings)
    , m_pageType(pageType)
    , m_printer(printer)
{
    if (m_printer) {
        m_copies = std::max(1, m_printer->copyCount());
        // QPrinter reports 0 for pages when no range is set; the page boxes start at 1.
        m_fromPage = std::max(1, m_printer->fromPage());
        m_toPage = std::max(1, m_printer->toPage());
        // Anything but a page range, a selection included, becomes 0 (all), since the selection
        // radio is hidden.
        m_printRangeChoice = m_printer->printRange() == QPrinter::PageRange ? 1 : 0;
    }
    // writeControls and updateDuplexControls below reach into the controls, so these are created
    // first.
    buildControls();

    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    m_reverseOrder = m_settings && m_settings->reverseOrder() == 1;
    const int confirmation = m_settings ? m_settings->confirmationMode() : 0;
    // Only 1 and 2 pass; a value such as 9 becomes 0, because the choice is used as a radio id and
    // button() returns null for an unknown id.
    m_confirmationChoice = confirmation == 1 || confirmation == 2 ? confirmation : 0;
    writeControls();
    // The first writeControls still showed parity at its default 0; this derives the parity from
    // the settings and writes the controls again.
    updateDuplexControls();
    // The bitmap takes its target from the label, which is then hidden; the drawing itself happens
    // in paintEvent.
    m_bitmap.setTargetFromControl(m_picture);
    m_picture->setEnabled(false);
    m_picture->hide();
    setWindowTitle(title);
    // Reverse order is not offered.
    m_reverseOrder = false;
    m_reverseOrderBox->setChecked(false);
    m_reverseOrderBox->setEnabled(false);
    m_reverseOrderBox->hide();
}

// Call once, from the constructor. Widgets made here without a parent get one when their layout or
// group box is added to the dialog's layout.
void PrinterDlg::buildControls()
{
    auto* mainLayout = new QVBoxLayout(this);
    m_picture = new QLabel;
    m_picture->setObjectName(QStringLiteral("picture"));
    m_picture->setMinimumHeight(40);
    mainLayout->addWidget(m_picture);

    auto* printerGroup = new QGroupBox(QStringLiteral("Drucker"));
    auto* printerLayout = new QGridLayout(printerGroup);
    m_printerList = new QComboBox;
    m_printerList->setObjectName(QStringLiteral("printerList"));
    m_printerList->addItems(QPrinterInfo::availablePrinterNames());
    // Runs before the list's signal is connected, so preselecting the printer does not write its
    // name back. A name that is not in the list leaves the selection as it is.
    if (m_printer && !m_printer->printerName().isEmpty())
        m_printerList->setCurrentText(m_printer->printerName());
    auto* nameLabel = new QLabel(QStringLiteral("&Name:"));
    nameLabel->setBuddy(m_printerList);
    auto* propertiesButton = new QPushButton(QStringLiteral("&Eigenschaften..."));
    propertiesButton->setObjectName(QStringLiteral("propertiesButton"));
    propertiesButton->setAutoDefault(false);
    m_status = new QLabel;
    m_type = new QLabel;
    m_location = new QLabel;
    m_comment = new QLabel;
    printerLayout->addWidget(nameLabel, 0, 0);
    printerLayout->addWidget(m_printerList, 0, 1);
    printerLayout->addWidget(propertiesButton, 0, 2);
    printerLayout->addWidget(new QLabel(QStringLiteral("Status:")), 1, 0);
    printerLayout->addWidget(m_status, 1, 1, 1, 2);
    printerLayout->addWidget(new QLabel(QStringLiteral("Typ:")), 2, 0);
    printerLayout->addWidget(m_type, 2, 1, 1, 2);
    printerLayout->addWidget(new QLabel(QStringLiteral("Standort:")), 3, 0);
    printerLayout->addWidget(m_location, 3, 1, 1, 2);
    printerLayout->addWidget(new QLabel(QStringLiteral("Kommentar:")), 4, 0);
    printerLayout->addWidget(m_comment, 4, 1, 1, 2);
    auto* toFile = new QCheckBox(QStringLiteral("Ausgabe in &Datei umleiten"));
    toFile->setObjectName(QStringLiteral("toFile"));
    toFile->setEnabled(false);
    printerLayout->addWidget(toFile, 5, 0, 1, 3);
    mainLayout->addWidget(printerGroup);

    auto* middle = new QHBoxLayout;
    auto* rangeGroupBox = new QGroupBox(QStringLiteral("Druckbereich"));
    auto* rangeLayout = new QVBoxLayout(rangeGroupBox);
    m_rangeGroup = new QButtonGroup(this);
    addRadio(m_rangeGroup, rangeLayout, QStringLiteral("A&lle"), QStringLiteral("rangeAll"));
    addRadio(m_rangeGroup, rangeLayout, QStringLiteral("&Seiten"), QStringLiteral("rangePages"));
    // Takes id 2 but is hidden, so the user can pick only 0 or 1.
    addRadio(m_rangeGroup, rangeLayout, QStringLiteral("&Markierung"), QStringLiteral("rangeSelection"))->hide();
    auto* pagesLayout = new QFormLayout;
    m_fromBox = numberBox(QStringLiteral("fromPage"));
    m_toBox = numberBox(QStringLiteral("toPage"));
    pagesLayout->addRow(QStringLiteral("&von:"), m_fromBox);
    pagesLayout->addRow(QStringLiteral("&bis:"), m_toBox);
    rangeLayout->addLayout(pagesLayout);
    middle->addWidget(rangeGroupBox);

    auto* copiesGroup = new QGroupBox(QStringLiteral("Exemplare"));
    auto* copiesLayout = new QVBoxLayout(copiesGroup);
    auto* copiesForm = new QFormLayout;
    m_copiesBox = numberBox(QStringLiteral("copies"));
    copiesForm->addRow(QStringLiteral("An&zahl der Exemplare:"), m_copiesBox);
    copiesLayout->addLayout(copiesForm);
    m_reverseOrderBox = new QCheckBox(QStringLiteral("Reihenfolge umdrehen"));
    m_reverseOrderBox->setObjectName(QStringLiteral("reverseOrder"));
    copiesLayout->addWidget(m_reverseOrderBox);
    auto* collate = new QCheckBox(QStringLiteral("S&ortieren"));
    collate->setObjectName(QStringLiteral("collate"));
    collate->hide();
    copiesLayout->addWidget(collate);
    middle->addWidget(copiesGroup);
    mainLayout->addLayout(middle);

    auto* lower = new QHBoxLayout;
    auto* duplexGroup = new QGroupBox(QStringLiteral("Beidseitig drucken (manuell)"));
    auto* duplexLayout = new QVBoxLayout(duplexGroup);
    m_parityGroup = new QButtonGroup(this);
    // The order fixes the ids 0, 1 and 2, on which the conversions in updateDuplexControls and
    // accept rely.
    addRadio(m_parityGroup, duplexLayout, QStringLiteral("nur ungerade Seiten"), QStringLiteral("parityOdd"));
    addRadio(m_parityGroup, duplexLayout, QStringLiteral("nur gerade Seiten"), QStringLiteral("parityEven"));
    addRadio(m_parityGroup, duplexLayout, QStringLiteral("alle Seiten"), QStringLiteral("parityAll"));
    m_duplexNote = new QLabel(QStringLiteral("Duplexdrucker aktiv"));
    m_duplexNote->setObjectName(QStringLiteral("duplexNote"));
    duplexLayout->addWidget(m_duplexNote);
    lower->addWidget(duplexGroup);

    auto* confirmationGroupBox = new QGroupBox(QStringLiteral("Bestätigungen"));
    auto* confirmationLayout = new QVBoxLayout(confirmationGroupBox);
    m_confirmationGroup = new QButtonGroup(this);
    // Here the ids equal the confirmation values of the settings, so accept passes them on without
    // conversion.
    addRadio(m_confirmationGroup, confirmationLayout, QStringLiteral("Keine Einzelbestätigungen"),
        QStringLiteral("confirmNone"));
    addRadio(m_confirmationGroup, confirmationLayout, QStringLiteral("Jede Seite"), QStringLiteral("confirmPage"));
    addRadio(
        m_confirmationGroup, confirmationLayout, QStringLiteral("Jedes Dokument"), QStringLiteral("confirmDocument"));
    lower->addWidget(confirmationGroupBox);
    mainLayout->addLayout(lower);

    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    mainLayout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &PrinterDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PrinterDlg::reject);
    // The printer is switched before the details and the duplex state are refreshed. An empty
    // name, as from an empty list, is not passed to the printer.
    connect(m_printerList, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        if (m_printer && !name.isEmpty())
            m_printer->setPrinterName(name);
        showPrinterDetails();
        updateDuplexControls();
    });
    connect(propertiesButton, &QPushButton::clicked, this, &PrinterDlg::onPropertiesClicked);
    // The signal was connected after the first selection was made, so the details for it are
    // filled in here.
    showPrinterDetails();
}

void PrinterDlg::showPrinterDetails()
{
    const QPrinterInfo printer = QPrinterInfo::printerInfo(m_printerList->currentText());
    m_status->setText(printerState(printer));
    m_type->setText(printer.makeAndModel());
    m_location->setText(printer.location());
    m_comment->setText(printer.description());
}

void PrinterDlg::onPropertiesClicked()
{
    if (m_printer) {
        QPageSetupDialog properties(m_printer, this);
        properties.exec();
    }
    // Asked again however the properties dialog was closed, and also when there is no printer and
    // none was shown.
    updateDuplexControls();
}

void PrinterDlg::updateDuplexControls()
{
    const bool duplex = m_settings && m_settings->isDuplexActive();
    if (duplex) {
        // With duplex active the parity in the settings is not even asked for: all pages are
        // chosen and the radios locked below.
        m_parityChoice = 2;
    } else {
        const int parity = m_settings ? m_settings->pageParity() : 2;
        // The settings count differently from the radios: 0 is even, 1 odd, 2 all. So 0 selects
        // radio 1, 2 selects radio 2, and anything else, such as 1 or 7, selects radio 0 (odd).
        m_parityChoice = parity == 0 ? 1 : parity == 2 ? 2 : 0;
    }
    for (QAbstractButton* radio : m_parityGroup->buttons())
        radio->setEnabled(!duplex);
    m_duplexNote->setEnabled(duplex);
    m_duplexNote->setHidden(!duplex);
    writeControls();
}

// Each choice must be an id present in its group, because the button is used directly. The places
// that set the choices keep parity and confirmation within 0 to 2 and the range at 0 or 1.
void PrinterDlg::writeControls()
{
    m_parityGroup->button(m_parityChoice)->setChecked(true);
    m_confirmationGroup->button(m_confirmationChoice)->setChecked(true);
    m_rangeGroup->button(m_printRangeChoice)->setChecked(true);
    m_reverseOrderBox->setChecked(m_reverseOrder);
    m_copiesBox->setValue(m_copies);
    m_fromBox->setValue(m_fromPage);
    m_toBox->setValue(m_toPage);
}

void PrinterDlg::readControls()
{
    // checkedId is -1 when no radio is checked; max turns that into 0, the first radio.
    m_parityChoice = std::max(0, m_parityGroup->checkedId());
    m_confirmationChoice = std::max(0, m_confirmationGroup->checkedId());
    m_printRangeChoice = std::max(0, m_rangeGroup->checkedId());
    m_reverseOrder = m_reverseOrderBox->isChecked();
    m_copies = m_copiesBox->value();
    m_fromPage = m_fromBox->value();
    m_toPage = m_toBox->value();
}

void PrinterDlg::accept()
{
    // Must come first: the setters below take the members, which until now hold the values from
    // before the user's changes.
    readControls();
    if (m_settings) {
        // Back to the count of the settings: radio 0 (odd) gives 1, radio 1 (even) gives 0, radio
        // 2 (all) stays 2.
        m_settings->setPageParity(m_parityChoice == 0 ? 1 : m_parityChoice == 1 ? 0 : 2);
        m_settings->setConfirmationMode(
            m_confirmationChoice == 1 || m_confirmationChoice == 2 ? m_confirmationChoice : 0);
        m_settings->setReverseOrder(m_reverseOrder);
    }
    // Closes the dialog last, so the settings are already updated when exec returns to the caller.
    QDialog::accept();
}

void PrinterDlg::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before the base class paints, since a widget may have
        // only one active painter at a time.
        QPainter painter(this);
        m_bitmap.draw(painter);
    }
    QDialog::paintEvent(event);
}
