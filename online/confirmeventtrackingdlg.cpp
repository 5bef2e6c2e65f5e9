/*
 * Asks whether usage statistics may be sent and stores the answer. checkEventTrackingConsent()
 * looks at the stored value first and opens the dialog only if that settles nothing. The dialog
 * starts with OK disabled, and the first toggle of an answer enables it. Since reject() does
 * nothing, the user leaves through accept(), after which participates() supplies the value to
 * store. The link in the text may come from an ini file, so it has to pass a web-address test
 * before the desktop opens it.
 */
#include "confirmeventtrackingdlg.h"

#include "applicationcolorscheme.h"
#include "cconfiguration.h"
#include "crossplatformapi.h"
#include "directorysymbols.h"
#include "metricmanager.h"
#include "stringfunctions.h"
#include "webaddress.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QString eventTrackingSection()
{
    return QStringLiteral("EventTracking");
}

QString reportingEnabledKey()
{
    return QStringLiteral("ReportingEnabled");
}

QString defaultInfoUrl()
{
    return QStringLiteral("http://www.velmora.de/support/usability-verbesserung");
}

// The size is in pixels and already scaled by the caller. Without word wrap the heading stays on
// one line, so its full width counts towards the dialog's minimum width.
QLabel* makeLabel(const QString& text, int pixelSize, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    label->setWordWrap(false);
    return label;
}

} // namespace

QString ConfirmEventTrackingDlg::consentText(const QString& infoUrl)
{
    const QString text = QStringLiteral(
        "Helfen Sie bei der Verbesserung dieses Produktes, indem Sie am Programm zur Verbesserung der "
        "Benutzerfreundlichkeit teilnehmen.<br><br>"
        "Wenn Sie zustimmen, werden anonyme Daten zur statistischen Aufbereitung übermittelt. "
        "Die erhobenen Daten lassen keine Rückschlüsse auf Ihre Person zu und können somit in diesem "
        "Zusammenhang nicht verwendet werden, "
        "um Sie zu identifizieren oder Kontakt mit Ihnen aufzunehmen. "
        "Sie können Ihre Teilnahme am Programm jederzeit über eine Angabe in den Optionen der Software "
        "beenden.<br><br>"
        "<a href=\"%1\" style=\"color: #202020; font-weight: bold;\">Weitere Informationen</a>");
    // Escaping keeps a quote or angle bracket in the address from ending the href attribute. The
    // rich text turns the entities back, so "&amp;" reaches linkActivated as "&" again.
    return text.arg(infoUrl.toHtmlEscaped());
}

QString ConfirmEventTrackingDlg::infoUrl()
{
    const std::string file
        = StringFunctions::toCp1252(DirectorySymbols::applicationPath(QStringLiteral("Distributor.ini")));
    // toStdString() yields UTF-8, but the default address is pure ASCII and so has the same bytes
    // in Windows-1252, the encoding used for the path and the result.
    const std::string defaultUrl = defaultInfoUrl().toStdString();
    const std::string value
        = CrossPlatformApi::getProfileString("Usability", "InfoURL", defaultUrl.c_str(), file.c_str());
    return StringFunctions::fromCp1252(value);
}

ConfirmEventTrackingDlg::ConfirmEventTrackingDlg(bool participate, QWidget* parent)
    : Dialog(parent, false, false)
{
    setObjectName(QStringLiteral("ConfirmEventTrackingDlg"));
    setWindowTitle(QStringLiteral("Programm zur Verbesserung der Benutzerfreundlichkeit"));
    setModal(true);

    ApplicationColorScheme* colors = ApplicationColorScheme::instance();
    MetricManager* metric = MetricManager::instance();
    QPalette dialogPalette = palette();
    dialogPalette.setColor(QPalette::All, QPalette::Window, colors->color(QStringLiteral("Default-bkg")));
    dialogPalette.setColor(QPalette::All, QPalette::WindowText, colors->color(QStringLiteral("Default-txt")));
    setPalette(dialogPalette);
    QFont dialogFont = font();
    dialogFont.setPixelSize(metric->scaleFloor(16));
    setFont(dialogFont);

    QWidget* content = contentWidget();
    content->setMinimumWidth(metric->scale(700));
    content->setContentsMargins(0, 0, 0, 0);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);

    auto* titleBlock = new QWidget(content);
    // A plain child widget lets its parent's background show through; without the fill the title
    // colour set below would not be painted.
    titleBlock->setAutoFillBackground(true);
    QPalette titlePalette = titleBlock->palette();
    titlePalette.setColor(QPalette::Window, colors->color(QStringLiteral("InfoBoxTitleTop")));
    titleBlock->setPalette(titlePalette);
    auto* titleLayout = new QVBoxLayout(titleBlock);
    titleLayout->addWidget(makeLabel(QStringLiteral("Velmora"), metric->scaleFloor(26), titleBlock));
    titleLayout->addWidget(makeLabel(
        QStringLiteral("Programm zur Verbesserung der Benutzerfreundlichkeit"), metric->scaleFloor(22), titleBlock));
    contentLayout->addWidget(titleBlock);

    const int margin = metric->scale(40);
    auto* bodyLayout = new QVBoxLayout();
    bodyLayout->setContentsMargins(margin, margin / 2, margin, 0);
    auto* textLabel = new QLabel(consentText(infoUrl()), content);
    textLabel->setObjectName(QStringLiteral("ConsentText"));
    textLabel->setWordWrap(true);
    textLabel->setTextFormat(Qt::RichText);
    // With this off the label emits linkActivated instead of opening the address itself, which
    // leaves the decision to the handler below.
    textLabel->setOpenExternalLinks(false);
    connect(textLabel, &QLabel::linkActivated, this, [](const QString& link) {
        // The address comes from a file: only web pages are handed to the desktop.
        const QUrl url(link);
        if (WebAddress::isWebAddress(url))
            QDesktopServices::openUrl(url);
    });
    bodyLayout->addWidget(textLabel);
    bodyLayout->addItem(new QSpacerItem(0, margin, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // Both buttons have the same parent, which makes them exclusive by Qt's default. With
    // different parents both could be checked at once.
    m_participateButton = new QRadioButton(QStringLiteral("Am Programm teilnehmen"), content);
    m_declineButton = new QRadioButton(QStringLiteral("Ich möchte zurzeit nicht am Programm teilnehmen"), content);
    bodyLayout->addWidget(m_participateButton);
    bodyLayout->addWidget(m_declineButton);
    contentLayout->addLayout(bodyLayout);

    auto* buttonLayout = new QHBoxLayout();
    const int buttonMargin = metric->scale(20);
    buttonLayout->setContentsMargins(buttonMargin, buttonMargin, buttonMargin, buttonMargin);
    buttonLayout->addItem(new QSpacerItem(10, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_okButton = new QPushButton(QStringLiteral("&Ok"), content);
    m_okButton->setFixedWidth(metric->scale(90));
    m_okButton->setDefault(true);
    // As the default button, OK would otherwise take the Enter key before an answer is chosen.
    m_okButton->setEnabled(false);
    m_okButton->setFocusPolicy(Qt::ClickFocus);
    connect(m_okButton, &QPushButton::clicked, this, &ConfirmEventTrackingDlg::accept);
    buttonLayout->addWidget(m_okButton);
    contentLayout->addLayout(buttonLayout);

    // The signals are connected before the initial choice is set: with participate true,
    // setChecked() emits toggled and thereby enables OK. With false the button is unchecked
    // already, nothing is emitted, and the dialog opens with neither answer chosen and OK
    // disabled.
    connect(m_participateButton, &QRadioButton::toggled, this, &ConfirmEventTrackingDlg::selectionChanged);
    connect(m_declineButton, &QRadioButton::toggled, this, &ConfirmEventTrackingDlg::selectionChanged);
    m_participateButton->setChecked(participate);
}

// Also false while neither answer is chosen, so it means a refusal only once the dialog has been
// accepted.
bool ConfirmEventTrackingDlg::participates() const
{
    return m_participateButton->isChecked();
}

void ConfirmEventTrackingDlg::accept()
{
    QDialog::accept();
}

void ConfirmEventTrackingDlg::reject()
{
    // The question must be answered: nothing closes the dialog but OK.
}

// Moving the choice calls this twice, with true for one button and false for the other. The value
// does not matter: exclusive buttons cannot be clicked back to no choice, so OK stays enabled.
void ConfirmEventTrackingDlg::selectionChanged(bool b)
{
    Q_UNUSED(b)
    m_okButton->setEnabled(true);
}

void checkEventTrackingConsent()
{
    cConfiguration& configuration = cConfiguration::instance();
    // The default -1 tells a missing entry from a stored 0. Another value, such as 2, leads to the
    // question as well.
    const long answer = configuration.getLong(eventTrackingSection(), reportingEnabledKey(), -1);
    if (answer == 0 || answer == 1)
        return;
    // Passing false preselects nothing, so the user has to choose actively.
    ConfirmEventTrackingDlg dialog(false, nullptr);
    dialog.exec();
    configuration.setLong(eventTrackingSection(), reportingEnabledKey(), dialog.participates() ? 1 : 0);
}
