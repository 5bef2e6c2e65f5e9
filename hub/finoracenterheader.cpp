// The main window's header, menu page with the add-ons and settings, login page, and the fonts, sizes
// and style sheets of the whole window.
#include "finoracenterheader.h"

#include "finoracenter.h"

#include "addnewtaxfilehorizontalwidget.h"
#include "applicationcolorscheme.h"
#include "cconfiguration.h"
#include "credentials.h"
#include "crossplatformapi.h"
#include "directorysymbols.h"
#include "filefunctions.h"
#include "finoracenterform.h"
#include "finoracentertaxcasearea.h"
#include "finoracentertaxreturnprogram.h"
#include "finoracredentials.h"
#include "hoverbutton.h"
#include "hoverpushbutton.h"
#include "internetsettings.h"
#include "metricmanager.h"
#include "onlinecheckdlg.h"
#include "pixmapmanager.h"
#include "qobjectbrowser.h"
#include "receiptmanagerlauncher.h"
#include "simpleelidedlabel.h"
#include "stringfunctions.h"
#include "stylesheetmanager.h"
#include "taxfilemanager.h"
#include "taxfilestoragesimplefolder.h"
#include "toolboxproxy.h"
#include "vlmskyhop.h"
#include "widgetstyling.h"
#include "windowblockedshadow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMetaMethod>
#include <QProcess>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStackedWidget>
#include <QToolBox>
#include <QToolTip>

namespace {

// Message-box styles of the window's own messages besides the base library's ones.
constexpr unsigned int styleCriticalOk = 0x10;
// Used where the adviser program does not start; the failures of the support page, TeamViewer and
// the proxy settings use the critical style.
constexpr unsigned int styleInformationOk = 0x40;

// The title is placed in the margin area at the top left, so the 24px of top padding keep the
// content of the box clear of it.
const QString& groupBoxStyleSheet()
{
    // Built on the first call and then shared, which makes returning a reference valid. What is
    // kept is the raw template, so each processing starts from the placeholders again.
    static const QString text = QStringLiteral(
        "QGroupBox{ border: 0px; padding-top: 24px; padding-bottom: 0px; }QGroupBox::title {subcontrol-origin: "
        "margin; subcontrol-position: top left; padding: 0px;}");
    return text;
}

// The @qivColor(...) parts are not Qt style sheet syntax. The text has to go through processed()
// before a widget gets it.
const QString& lineEditStyleSheet()
{
    static const QString text
        = QStringLiteral("QLineEdit{ padding-left: 7px;border-radius: 4px;border: 1px solid @qivColor('Control-frm');"
                         "height: 32px;margin-left: 0.5px;background-color: @qivColor('Control-bkg');color: "
                         "@qivColor('Control-txt');}");
    return text;
}

// Once the box itself is styled, Qt no longer draws the native drop-down button, so the button and
// its arrow need rules of their own. The popup list is a separate item view inside the combo box
// and takes its colours from the last rule.
const QString& comboBoxStyleSheet()
{
    static const QString text = QStringLiteral(
        "QComboBox{ border-radius: 4px;border: 1px solid @qivColor('Control-frm');padding-left: 12px;height: "
        "32px;margin-left: 0.5px;background-color: @qivColor('Control-bkg');color: "
        "@qivColor('Control-txt');}QComboBox:focus{ border: 1px solid @qivColor('Control-frm-a');}"
        "QComboBox::drop-down {subcontrol-origin: padding;subcontrol-position: top "
        "right;width: 24px;border-top-right-radius: 4px;border-bottom-right-radius: 4px;border: "
        "0px;background-color: @qivColor('Control-bkg');color: @qivColor('Control-txt');}QComboBox::down-arrow{image: "
        "@qivPixmapAndSize('chevron-down');}QComboBox QAbstractItemView { border: 1px solid "
        "@qivColor('Control-frm');selection-background-color: @qivColor('ItemView-bkg-h');background-color: "
        "@qivColor('ItemView-bkg');color: @qivColor('ItemView-txt');}");
    return text;
}

// The last rule names QWidget and therefore reaches the pages and their children too, not just the
// tool box. A widget on a page that needs another background has to override it with a more
// specific rule or its own style sheet.
const QString& toolBoxStyleSheet()
{
    static const QString text = QStringLiteral(
        "QToolBox{ icon-size: 53px;}QToolBox::tab { background: @qivColor('ItemView-bkg'); color: "
        "@qivColor('ItemView-txt'); }QToolBox::tab:selected { background: @qivColor('ItemView-bkg-a'); color: "
        "@qivColor('ItemView-txt-a');}QWidget { background: @qivColor('ItemView-bkg'); color: "
        "@qivColor('Default-txt'); }");
    return text;
}

// The negative spacing pulls the text 16px towards the indicator. Each state has its own pixmap,
// since an indicator with a style sheet image is no longer drawn by the native style.
const QString& checkBoxStyleSheet()
{
    static const QString text
        = QStringLiteral("QCheckBox {spacing: -16px;}QCheckBox::indicator:unchecked {image: "
                         "@qivPixmapAndSize('checkbox');}QCheckBox::indicator:unchecked:hover {image: "
                         "@qivPixmapAndSize('checkbox-h');}QCheckBox::indicator:checked {image: "
                         "@qivPixmapAndSize('checkbox-a');}QCheckBox::indicator:indeterminate {image: "
                         "@qivPixmapAndSize('checkbox-indeterminate');}");
    return text;
}

// Shared by setupHeader and updateLoginIcon, so that the button gets the same text back after
// showLoginPage has replaced it with the closing text.
const QString& loginButtonText()
{
    static const QString text = QStringLiteral("Anmelden | Registrieren");
    return text;
}

// Replaces the placeholders of a template by the values that hold at the time of the call. A
// widget keeps the finished text, so after a change of colours the style sheet has to be processed
// and set again.
QString processed(const QString& styleSheet)
{
    return StylesheetManager::instance()->processStylesheet(styleSheet);
}

QColor schemeColor(const QString& name)
{
    return ApplicationColorScheme::instance()->color(name);
}

// The name has to be one for which the manager has a pixmap, because the result is dereferenced at
// once. The copy is cheap: QPixmap shares its data.
QPixmap hubPixmap(const QString& name)
{
    return *hubPixmapManager()->pixmap(name, true);
}

// Takes the caption before the text, while messageBox wants the text first. Both are converted to
// code page 1252, so characters outside it cannot be shown as written. The converted strings are
// temporaries that live until the call returns, which is long enough for the pointers passed in.
void showMessage(QWidget* owner, const QString& caption, const QString& text, unsigned int style)
{
    CrossPlatformApi::messageBox(
        StringFunctions::toCp1252(text).c_str(), StringFunctions::toCp1252(caption).c_str(), style, owner);
}

// The stored web-account credentials of the hub's login; an empty record when none can be read.
Credentials storedCredentials()
{
    // Starts without a user and with AuthNotSet, which is what the caller sees when load fills in
    // nothing. The callers get no separate error.
    Credentials credentials(QString(), Credentials::AuthNotSet);
    FinoraCredentials(QString()).load(credentials);
    return credentials;
}

// Used both for reading the settings when the menu page is set up and for changing them later, so
// both work on the same file.
QString internetSettingsPath()
{
    return FileFunctions::resolvePath(QStringLiteral("<COMPANYSETTINGS>/InternetSettings.ini"));
}

// A path taken from the settings, where either separator may stand, in the form the system's programs
// expect.
QString nativeProgramPath(const QString& relativePath)
{
    // Backslashes are turned into slashes by hand because Qt treats them as separators only on
    // Windows. For example, tools\\viewer.exe becomes tools/viewer.exe, then gets the application
    // path in front, and on Windows ends up with backslashes throughout.
    QString path = relativePath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::toNativeSeparators(DirectorySymbols::applicationPath(path));
}

// The path is appended to the host as it is, so it has to begin with a slash and stay within
// Latin-1.
void openCalculator(const char* path)
{
    const QString address = FinoraCenterClass::webSiteHost() + QLatin1String(path);
    CrossPlatformApi::openDocument(StringFunctions::toCp1252(address).c_str());
}

} // namespace

// Only stores the pointers and touches no widget. None of the three objects is owned here, and all
// of them have to outlive this one.
FinoraCenterHeader::FinoraCenterHeader(
    FinoraCenter* window, FinoraCenterClass* ui, FinoraCenterTaxCaseArea* taxCaseArea)
    : m_window(window)
    , m_ui(ui)
    , m_taxCaseArea(taxCaseArea)
{ }

// Styles the whole window, not just the header. The widget tree has to exist, and the file view
// should already have its view mode, because applySizes reads it.
void FinoraCenterHeader::setupWindowAppearance()
{
    applyFonts();
    applyStyleSheets();
    applySizes();
    m_window->updateWindowTitle(0, 0);
    ApplicationColorScheme::setBackgroundColor(m_ui->m_header, schemeColor(QStringLiteral("Layout-bkg")));
    ApplicationColorScheme::setForegroundColor(m_window, schemeColor(QStringLiteral("Default-txt")));
    new WindowBlockedShadow(m_window);
}

// Sets the application's default font first and then the widgets that get a font by name. A font
// set on a widget itself takes precedence over the default, so a later change of the application
// font alone does not restyle the widgets listed here.
void FinoraCenterHeader::applyFonts()
{
    QApplication::setFont(standardFont(14, 400));
    const QFont normal = standardFont(14, 400);
    const QList<QWidget*> normalWidgets
        = { m_ui->m_filterGroupBox, m_ui->m_sortGroupBox, m_ui->m_searchTaxFilesGroupBox, m_ui->m_switchViewGroupBox,
              m_ui->m_versionNumberLabel, m_ui->m_finoraVersionInfoLabel };
    for (QWidget* widget : normalWidgets)
        setFontAndRelayout(widget, normal);
    const QFont large = standardFont(16, 400);
    // A new label, button or check box that should match these texts has to be added to the list;
    // otherwise it keeps the 14 default.
    const QList<QWidget*> largeWidgets = { m_ui->m_currentDataPathLabel, m_ui->m_filterTaxFilesComboBox,
        m_ui->m_sortTaxFilesComboBox, m_ui->m_searchTaxFilesLineEdit, m_ui->m_buttonStorageRecent,
        m_ui->m_buttonStorageDirectory, m_ui->m_openDataDirLabel, m_ui->m_moveDataFolderExtrasMenuLabel,
        m_ui->m_checkBoxDataDirRecursive, m_ui->m_secureStartCheckBox, m_ui->m_versionCheckCheckBox,
        m_ui->m_alternativeDownloadMethodCheckBox, m_ui->m_openProgrammFolderLabel, m_ui->m_proxySettingsLabel,
        m_ui->m_openObjectBrowserLabel, m_ui->m_nameLabel, m_ui->m_fileTypeLabel, m_ui->m_lastModifiedDateLabel,
        m_ui->m_sendStateLabel, m_ui->m_taxFileCommentLabel };
    for (QWidget* widget : largeWidgets)
        setFontAndRelayout(widget, large);
    // A copy of the large font, so the two buttons differ from the texts around them only by the
    // line. The large font itself stays as it was.
    QFont underlined = large;
    underlined.setUnderline(true);
    setFontAndRelayout(m_ui->m_buttonResetFilter, underlined);
    setFontAndRelayout(m_ui->m_buttonDetails, underlined);
    setFontAndRelayout(m_ui->m_additionalContentToolBox, standardFont(20, 500));
    setFontAndRelayout(m_ui->m_titleLabel, standardFont(24, 400));
}

// The numbers are design sizes that the metric manager converts for the current scaling. A raw
// pixel value put in here would not grow with the rest of the window.
void FinoraCenterHeader::applySizes()
{
    const MetricManager* metrics = MetricManager::instance();
    m_window->setMinimumSize(metrics->scale(960), metrics->scale(500));
    m_ui->m_header->setFixedHeight(metrics->scale(130));
    m_ui->m_versionNumberLabel->setContentsMargins(0, 0, 0, metrics->scale(20));
    m_ui->m_taxFilesFilteredAndDetailedOverviewLayoutWidget->setFixedHeight(metrics->scaleFloor(40));
    m_ui->m_searchTaxFilesGroupBox->setMaximumWidth(metrics->scale(300));
    m_ui->m_taxFilesFilteredLayout->setContentsMargins(metrics->scale(20), 0, metrics->scale(20), 0);
    m_ui->m_activateTaxFilesListViewButton->setFixedSize(metrics->scale(32), metrics->scale(32));
    m_ui->m_activateTaxFilesIconListButton->setFixedSize(metrics->scale(32), metrics->scale(32));
    m_ui->additionalFunctionsLayoutWidget->setFixedHeight(metrics->scale(200));
    // The table keeps its rows together; the gap belongs to the tiles.
    if (m_ui->m_taxFilesView->viewMode() == QListView::IconMode)
        m_ui->m_taxFilesView->setSpacing(metrics->scale(20));
    // No left margin, unlike the other three sides: the list starts flush with the left edge of
    // its page.
    m_ui->m_itemViewLayoutStackedWidgetPageVerticalLayout->setContentsMargins(
        0, metrics->scale(20), metrics->scale(20), metrics->scale(20));
    m_ui->m_addNewTaxFileToCurrentTaxFolderWidget->setFixedHeight(metrics->scale(50));
    m_taxCaseArea->offerNewFileModes();
    // A footer without a layout skips the margins and the spacing and still gets its fixed height.
    if (QLayout* footerLayout = m_ui->m_footer->layout()) {
        footerLayout->setContentsMargins(metrics->scale(QMargins(12, 12, 12, 12)));
        footerLayout->setSpacing(metrics->scale(16));
    }
    m_ui->m_footer->setFixedHeight(metrics->scale(72));
}

// Each template is processed once and the result shared by the widgets of that kind. The check
// boxes are not covered: setupMenuPage sets their style sheet on the widget around them, so
// running this again leaves them as they are.
void FinoraCenterHeader::applyStyleSheets()
{
    const QString groupBoxes = processed(groupBoxStyleSheet());
    m_ui->m_filterGroupBox->setStyleSheet(groupBoxes);
    m_ui->m_sortGroupBox->setStyleSheet(groupBoxes);
    m_ui->m_switchViewGroupBox->setStyleSheet(groupBoxes);
    m_ui->m_searchTaxFilesGroupBox->setStyleSheet(groupBoxes);
    const QString comboBoxes = processed(comboBoxStyleSheet());
    m_ui->m_filterTaxFilesComboBox->setStyleSheet(comboBoxes);
    m_ui->m_sortTaxFilesComboBox->setStyleSheet(comboBoxes);
    m_ui->m_searchTaxFilesLineEdit->setStyleSheet(processed(lineEditStyleSheet()));
    m_ui->m_additionalContentToolBox->setStyleSheet(processed(toolBoxStyleSheet()));
}

// Asks for the version on each call, so it can be repeated when the version may have changed. The
// version line on the settings page is filled separately in setupMenuPage and does not follow.
void FinoraCenterHeader::updateVersionLabel()
{
    m_ui->m_versionNumberLabel->setText(
        QStringLiteral("Version %1").arg(FinoraCenterTaxReturnProgram::readVifVersion()));
}

// Meant to run once, after the widget tree is built. A second run would connect the slots again,
// and one click on the menu button would then be handled twice: the first call opens the page and
// the second closes it at once.
void FinoraCenterHeader::setupHeader()
{
    updateVersionLabel();
    ApplicationColorScheme::setForegroundColor(
        m_ui->m_versionNumberLabel, schemeColor(QStringLiteral("Default-txt-d")));
    m_ui->m_titleLabel->setContentsMargins(scaledLength(10), 0, 0, 0);

    // The login page is reached only through the meta-object: the button stays hidden.
    HoverPushButton* loginButton = m_ui->m_showLoginPageButton;
    loginButton->setRightPixmap(hubPixmap(QStringLiteral("sc_profile")));
    loginButton->setRightHoverPixmap(hubPixmap(QStringLiteral("sc_profile-h")));
    loginButton->setText(loginButtonText());
    loginButton->setEnabled(true);
    // The button is hidden below, but the connection is still needed: a click triggered from code
    // runs the same slot.
    connect(loginButton, &QAbstractButton::clicked, this, &FinoraCenterHeader::onLoginButtonClicked);
    loginButton->hide();

    HoverButton* menuButton = m_ui->m_menuButton;
    menuButton->setText(QString());
    // The button shows only its icon. Three colour groups times four roles make twelve entries,
    // and the same palette is used for the checked state, so no button face or bevel appears in
    // either state.
    QPalette transparent = menuButton->palette();
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        for (const QPalette::ColorRole role : { QPalette::Button, QPalette::Shadow, QPalette::Dark, QPalette::Light })
            transparent.setColor(group, role, Qt::transparent);
    }
    menuButton->setPalette(transparent);
    menuButton->setCheckedPalette(transparent);
    menuButton->setCursor(Qt::PointingHandCursor);
    connect(menuButton, &QAbstractButton::clicked, this, &FinoraCenterHeader::onMenuButtonClicked);

    // The same colour as the header background, so the strip blends in with the header instead of
    // standing out as a line.
    ApplicationColorScheme::setBackgroundColor(
        m_ui->m_horizontalShadowLabel, schemeColor(QStringLiteral("Layout-bkg")));
    // Both slots run within the page change itself. Code that calls showPage can therefore rely on
    // them being done when it returns, as onMenuButtonClicked does when it sets the checked mark
    // afterwards.
    connect(m_ui->m_taxFolderWidgetStack, &QStackedWidget::currentChanged, this, &FinoraCenterHeader::updateLoginIcon);
    connect(m_ui->m_taxFolderWidgetStack, &QStackedWidget::currentChanged, this,
        &FinoraCenterHeader::updateAdditionalFunctionsIcon);
}

// Gives the eight buttons of the add-on and support pages their look; their click slots are
// connected in setupMenuPage. A new button needs an entry in this table and a connection there.
void FinoraCenterHeader::setupAddOnButtons()
{
    const QString colorSet = QStringLiteral("SC_AdditionalFeaturesButton");
    const std::pair<HoverButton*, const char*> buttons[] = {
        { m_ui->m_openSteuerBeraterButton, "sc_addon_steuer-ratgeber" },
        { m_ui->m_openBelegManagerButton, "sc_addon_beleg-manager" },
        { m_ui->m_BruttoNettoGehaltsrechnerButton, "sc_addon_rechner" },
        { m_ui->m_lohnsteuerButton, "sc_addon_lohnsteuer" },
        { m_ui->m_steuerklassenRechnerButton, "sc_addon_rechner" },
        { m_ui->m_openSupportPageButton, "sc_addon_kundenservice" },
        { m_ui->m_openTeamViewerButton, "sc_addon_teamviewer" },
        { m_ui->m_openSkyhopButton, "sc_addon_online-update" },
    };
    for (const auto& [button, pixmapName] : buttons)
        styleAddOnButton(button, QString::fromLatin1(pixmapName), colorSet);
    for (const auto& entry : buttons)
        entry.first->setCursor(Qt::PointingHandCursor);
}

// Fills the menu page from the stored settings and connects it. Each check box gets its state
// before its signal is connected, so loading a setting does not run the slot that writes it. To be
// called once: a repeat would double the connections and find no placeholders left in the version
// line.
void FinoraCenterHeader::setupMenuPage()
{
    ApplicationColorScheme::setBackgroundColor(m_ui->m_titleLabel, schemeColor(QStringLiteral("Layout-bkg")));
    // A label normally lets its parent show through. Without this the background colour set in the
    // palette would not be painted.
    m_ui->m_titleLabel->setAutoFillBackground(true);

    // A widget does not own the style it is given: the window does.
    auto* toolBoxStyle = new ToolBoxProxy();
    toolBoxStyle->setParent(m_window);
    m_ui->m_additionalContentToolBox->setStyle(toolBoxStyle);
    connect(m_ui->m_additionalContentToolBox, &QToolBox::currentChanged, this,
        &FinoraCenterHeader::onToolBoxCurrentItemChanged);

    setupAddOnButtons();
    connect(m_ui->m_openSteuerBeraterButton, &QAbstractButton::clicked, this,
        &FinoraCenterHeader::onOpenSteuerBeraterButtonClicked);
    connect(m_ui->m_openBelegManagerButton, &QAbstractButton::clicked, this,
        &FinoraCenterHeader::onOpenBelegManagerButtonClicked);
    connect(m_ui->m_BruttoNettoGehaltsrechnerButton, &QAbstractButton::clicked, this,
        &FinoraCenterHeader::onOpenBruttoNettoGehaltsrechnerButtonClicked);
    connect(m_ui->m_lohnsteuerButton, &QAbstractButton::clicked, this,
        &FinoraCenterHeader::onOpenLohnsteuerRechnerButtonClicked);
    connect(m_ui->m_steuerklassenRechnerButton, &QAbstractButton::clicked, this,
        &FinoraCenterHeader::onOpenSteuerklassenRechnerButtonClicked);
    connect(m_ui->m_openSupportPageButton, &QAbstractButton::clicked, this,
        &FinoraCenterHeader::onOpenSupportPageButtonClicked);
    connect(m_ui->m_openTeamViewerButton, &QAbstractButton::clicked, this,
        &FinoraCenterHeader::onOpenTeamViewerButtonClicked);
    connect(m_ui->m_openSkyhopButton, &QAbstractButton::clicked, this, &FinoraCenterHeader::onOpenSkyhopButtonClicked);

    // Each link of the settings page calls its slot, whatever the link text says.
    m_ui->technicalDetailsLayoutWidget->setStyleSheet(processed(checkBoxStyleSheet()));
    // The data folder belongs to the tax-case area, so these two links go straight to it and not
    // through a slot of this class.
    connect(m_ui->m_openDataDirLabel, &QLabel::linkActivated, m_taxCaseArea, &FinoraCenterTaxCaseArea::openDataDir);
    connect(m_ui->m_moveDataFolderExtrasMenuLabel, &QLabel::linkActivated, m_taxCaseArea,
        &FinoraCenterTaxCaseArea::changeDataDir);
    connect(m_ui->m_openProgrammFolderLabel, &QLabel::linkActivated, this, &FinoraCenterHeader::openProgramFolder);
    connect(m_ui->m_proxySettingsLabel, &QLabel::linkActivated, this, &FinoraCenterHeader::changeProxySettings);
    connect(m_ui->m_openObjectBrowserLabel, &QLabel::linkActivated, this, &FinoraCenterHeader::onShowObjectBrowser);
    // Only the label is hidden; its link stays connected and would work again as soon as the label
    // is shown.
    m_ui->m_openDataDirLabel->hide();

    // currentChanged reports only later changes, so the first set of arrows is put in place by
    // hand. Without this call the items would have no arrow until the user opens another one.
    onToolBoxCurrentItemChanged(m_ui->m_additionalContentToolBox->currentIndex());

    // Uses the label's own text as the template, with the first value for %1 and the second for
    // %2. Passing both in one call replaces them in a single pass, so a percent sign in the
    // version cannot be taken for a placeholder.
    m_ui->m_finoraVersionInfoLabel->setText(m_ui->m_finoraVersionInfoLabel->text().arg(
        FinoraCenterTaxReturnProgram::readVifVersion(), QStringLiteral("5")));
    ApplicationColorScheme::setBackgroundColor(
        m_ui->m_finoraVersionInfoLabel, schemeColor(QStringLiteral("SC_VersionFooter")));

    const TaxFileStorageSimpleFolder* directoryStorage = m_taxCaseArea->directoryStorage();
    // The storage may be null, and the box then starts unchecked.
    m_ui->m_checkBoxDataDirRecursive->setChecked(directoryStorage && directoryStorage->isRecursive());
    connect(m_ui->m_checkBoxDataDirRecursive, &QCheckBox::stateChanged, m_taxCaseArea,
        &FinoraCenterTaxCaseArea::onDataDirRecursiveCheckBoxStateChanged);

    cConfiguration& configuration = cConfiguration::instance();
    // The stored number is reduced to on or off: 1 and 7 both check the box, while 0 or a missing
    // entry leaves it unchecked.
    m_ui->m_versionCheckCheckBox->setChecked(
        configuration.getLong(QStringLiteral("Start"), QStringLiteral("VersionCheckEvery"), 0) > 0);
    connect(m_ui->m_versionCheckCheckBox, &QCheckBox::stateChanged, this,
        &FinoraCenterHeader::onVersionCheckCheckBoxStateChanged);

    // Any other value leaves the box as the form has it.
    const long focusStrategy
        = configuration.getLong(QStringLiteral("Compatibility"), QStringLiteral("FocusStrategy"), 0);
    // A missing entry is read as 0 and so unchecks the box, while a stored 2, for example, does
    // not touch it.
    if (focusStrategy == 0 || focusStrategy == 1)
        m_ui->m_secureStartCheckBox->setChecked(focusStrategy == 1);
    connect(m_ui->m_secureStartCheckBox, &QCheckBox::stateChanged, this,
        &FinoraCenterHeader::onSecureStartCheckBoxStateChanged);

    // Read here only for the initial state. The slot loads the file again when the box is changed,
    // so this object need not be kept.
    const InternetSettings internetSettings(internetSettingsPath());
    m_ui->m_alternativeDownloadMethodCheckBox->setChecked(internetSettings.m_alternativeDownload);
    connect(m_ui->m_alternativeDownloadMethodCheckBox, &QCheckBox::stateChanged, this,
        &FinoraCenterHeader::onAlternativeDownloadMethodCheckBoxStateChanged);

    m_ui->m_openObjectBrowserLabel->show();
}

// Needs the pages to be in the stack already, because the last line asks for the current index and
// updateLoginIcon looks up the login page there.
void FinoraCenterHeader::setupLoginPage()
{
    m_ui->m_loginImage->setPixmap(hubPixmap(QStringLiteral("sc_save_in_account")));
    m_ui->m_loginImage->hide();
    // The password is never shown in the clear.
    m_ui->m_passwordLineEdit->setEchoMode(QLineEdit::Password);
    connect(
        m_ui->m_checkLoginPushButton, &QAbstractButton::clicked, this, &FinoraCenterHeader::onCheckLoginButtonClicked);
    // The signal is emitted only while a label does not open external links itself. With that
    // option switched on, Qt would open the address directly and openAllowedLink would be passed
    // by.
    for (QLabel* label : { m_ui->m_forgotPasswordLabel, m_ui->m_registerAcountLabel, m_ui->m_loginFeaturelistLabel })
        connect(label, &QLabel::linkActivated, this, &openAllowedLink);
    // No page change has happened yet, so the first state of the button is set by hand.
    updateLoginIcon(m_ui->m_taxFolderWidgetStack->currentIndex());
}

// Makes no connections, so unlike setupHeader it can be run again whenever size or icon have to be
// renewed.
void FinoraCenterHeader::updateHeaderIcons()
{
    HoverButton* menuButton = m_ui->m_menuButton;
    menuButton->setIconSize(MetricManager::instance()->semanticSize(QStringLiteral("Icon_XL"), true));
    menuButton->setIcon(hubPixmapManager()->checkableIcon(QStringLiteral("sc_menue"), true), true);
}

// Opens the menu page or, if it is already shown, closes it. The page in the stack decides, not
// the button's checked mark, which the click and each page change can alter.
void FinoraCenterHeader::onMenuButtonClicked()
{
    QWidget* menuPage = m_ui->m_overviewAdditionalContentPage;
    if (m_ui->m_taxFolderWidgetStack->currentWidget() == menuPage) {
        m_window->returnToPageLevel(2);
        return;
    }
    // Starts at the first section on each opening, whatever was open last time. If that changes
    // the index, onToolBoxCurrentItemChanged also moves the open arrow.
    m_ui->m_additionalContentToolBox->setCurrentIndex(0);
    m_window->showPage(menuPage, 2);
    // The page change unchecked it.
    m_ui->m_menuButton->setChecked(true);
}

// Runs on each page change and clears the mark whatever the new page is. Only onMenuButtonClicked
// sets it again, so a menu page opened some other way leaves the button unmarked.
void FinoraCenterHeader::updateAdditionalFunctionsIcon(int currentWidgetIndex)
{
    Q_UNUSED(currentWidgetIndex)
    m_ui->m_menuButton->setChecked(false);
}

void FinoraCenterHeader::onCancelSecondLevel()
{
    m_window->returnToPageLevel(1);
}

// Marks the current item with the open arrow and the others with the closed one. With three items
// and index 1, items 0 and 2 get the closed arrow. If the index is -1, no item is marked as open.
void FinoraCenterHeader::onToolBoxCurrentItemChanged(int index)
{
    QToolBox* toolBox = m_ui->m_additionalContentToolBox;
    const QPixmap open = hubPixmap(QStringLiteral("sc_toolbox_item_open_arrow"));
    const QPixmap closed = hubPixmap(QStringLiteral("sc_toolbox_item_closed_arrow"));
    for (int item = 0; item < toolBox->count(); ++item) {
        // A new icon for each item: adding pixmaps to a shared one would collect both arrows in
        // it.
        QIcon icon;
        icon.addPixmap(item == index ? open : closed, QIcon::Normal, QIcon::Off);
        toolBox->setItemIcon(item, icon);
    }
}

// The same button opens and closes the login page. Closing it with Ctrl and Shift held stores the
// entered name and password first; without the keys the input is dropped, and the next opening
// loads the stored values again.
void FinoraCenterHeader::onLoginButtonClicked()
{
    if (m_ui->m_taxFolderWidgetStack->currentWidget() != m_ui->m_loginPage) {
        showLoginPage();
        return;
    }
    // Stays empty when nothing was to be stored, and then no tip is shown at the end.
    QString told;
    if (CrossPlatformApi::isKeyDown(CrossPlatformApi::keyControl)
        && CrossPlatformApi::isKeyDown(CrossPlatformApi::keyShift)) {
        Credentials credentials(QString(), Credentials::AuthNotSet);
        credentials.setUserAndPassword(m_ui->m_userNameLineEdit->text(), m_ui->m_passwordLineEdit->text());
        // Kept in a variable because the reason for a failed save is read from the same object
        // afterwards.
        FinoraCredentials store { QString() };
        // Where they cannot be kept, the store's reason follows (for a refused folder: which, and what to do).
        told = store.save(credentials)
            ? QStringLiteral("Benutzername und Passwort neu gesetzt")
            : QStringLiteral("Benutzername und Passwort konnten nicht gespeichert werden. ") + store.errorString();
    }
    m_window->returnToPageLevel(2);
    // Shown once the page has closed: the focus it takes along would hide a tip shown before.
    if (!told.isEmpty())
        QToolTip::showText(m_ui->m_showLoginPageButton->mapToGlobal(QPoint(0, 0)), told.trimmed());
}

// Loads the stored credentials anew on each opening and turns the login button into a closing
// button. The page change below runs updateLoginIcon, which leaves the button alone for the login
// page, so the new look stays until another page is shown.
void FinoraCenterHeader::showLoginPage()
{
    const Credentials credentials = storedCredentials();
    // The user-name field shows the user name alone, never a token that stands in for it.
    m_ui->m_userNameLineEdit->setText(credentials.userName());
    m_ui->m_passwordLineEdit->setText(credentials.password());
    HoverPushButton* loginButton = m_ui->m_showLoginPageButton;
    loginButton->setRightPixmap(hubPixmap(QStringLiteral("sc_menue_close")));
    loginButton->setRightHoverPixmap(hubPixmap(QStringLiteral("sc_menue_close")));
    loginButton->setText(QStringLiteral("Anmeldung schlie\u00dfen"));
    m_ui->m_loginDescription->hide();
    m_window->showPage(m_ui->m_loginPage, 2);
    // Comes last because changing the page of a stack can move the focus as well.
    m_ui->m_userNameLineEdit->setFocus();
}

void FinoraCenterHeader::onCheckLoginButtonClicked()
{
    if (!m_ui->m_userNameLineEdit->text().isEmpty() && !m_ui->m_passwordLineEdit->text().isEmpty())
        return;
    showMessage(m_window, QStringLiteral("Login"),
        QStringLiteral("Bitte geben Sie Ihren Benutzernamen und das Passwort f\u00fcr Ihr Kundenkonto ein."),
        CrossPlatformApi::styleWarningOk);
}

// Gives the login button its normal look back once another page is shown. The credentials are read
// again each time, so the button reflects what is stored and not what was typed.
void FinoraCenterHeader::updateLoginIcon(int currentWidgetIndex)
{
    // While the login page is open the button serves to close it and must keep the icon and text
    // from showLoginPage.
    if (currentWidgetIndex == m_ui->m_taxFolderWidgetStack->indexOf(m_ui->m_loginPage))
        return;
    HoverPushButton* loginButton = m_ui->m_showLoginPageButton;
    loginButton->setRightPixmap(hubPixmap(QStringLiteral("sc_profile")));
    loginButton->setRightHoverPixmap(hubPixmap(QStringLiteral("sc_profile-h")));
    const bool loggedIn = storedCredentials().state() == 9;
    // An empty pixmap removes the warning sign; simply not setting one would leave the sign from
    // an earlier call in place.
    loginButton->setLeftPixmap(loggedIn ? QPixmap() : hubPixmap(QStringLiteral("sc_warning_white")));
    loginButton->setLeftHoverPixmap(loggedIn ? QPixmap() : hubPixmap(QStringLiteral("sc_warning_red")));
    loginButton->setText(loginButtonText());
}

void FinoraCenterHeader::onOpenSteuerBeraterButtonClicked()
{
    const QString program = nativeProgramPath(QStringLiteral("Leafscope.exe"));
    // The program runs detached and goes on when the hub is closed. The result only tells whether
    // it started, and the empty last argument makes it inherit the hub's working directory.
    if (QProcess::startDetached(program, { QStringLiteral("search") }, QString()))
        return;
    showMessage(
        m_window, QStringLiteral("Fehler"), QStringLiteral("Fehler beim Starten des Beraters."), styleInformationOk);
}

void FinoraCenterHeader::onOpenBelegManagerButtonClicked()
{
    // The receipt manager opens over this window; its result is not needed here.
    ReceiptManagerLauncher::run(m_window);
}

void FinoraCenterHeader::onOpenBruttoNettoGehaltsrechnerButtonClicked()
{
    openCalculator("/service/rechner/brutto-netto-gehaltsrechner/");
}

void FinoraCenterHeader::onOpenLohnsteuerRechnerButtonClicked()
{
    openCalculator("/service/rechner/lohnsteuer-rechner-fuer-sonstige-bezuege/");
}

void FinoraCenterHeader::onOpenSteuerklassenRechnerButtonClicked()
{
    openCalculator("/service/rechner/wahl-der-steuerklasse/");
}

// Tells two failures apart: an address that is not configured is reported before any attempt to
// open it, and an address that cannot be opened gets its own message. Success is silent.
void FinoraCenterHeader::onOpenSupportPageButtonClicked()
{
    const QString caption = QStringLiteral("Support-Seite \u00f6ffnen");
    const QString address = FinoraCenterClass::supportPageAddress();
    if (address.isEmpty()) {
        showMessage(m_window, caption,
            QStringLiteral(
                "Fehler beim Versuch, die Support-Seite zu \u00f6ffnen!\nDie Adresse ist nicht konfiguriert."),
            styleCriticalOk);
        return;
    }
    if (CrossPlatformApi::openDocument(StringFunctions::toCp1252(address).c_str()))
        return;
    showMessage(m_window, caption,
        QStringLiteral("Fehler beim \u00d6ffnen der Support-Seite!\nDie Seite kann nicht ge\u00f6ffnet werden."),
        styleCriticalOk);
}

void FinoraCenterHeader::onOpenTeamViewerButtonClicked()
{
    // The name can be changed in the configuration and is taken relative to the application path,
    // so an entry may include a subfolder. Without an entry TeamViewerQS.exe is used.
    const QString setting = cConfiguration::instance().getString(
        QStringLiteral("Support"), QStringLiteral("TeamViewerEXE"), QStringLiteral("TeamViewerQS.exe"));
    const QString program = nativeProgramPath(setting);
    if (CrossPlatformApi::shellExecuteWithArgs(StringFunctions::toCp1252(program).c_str(), "", ""))
        return;
    showMessage(m_window, QStringLiteral("TeamViewer Starten"),
        QStringLiteral("Fehler beim \u00d6ffnen des TeamViewers!\nDas Programm konnte nicht gestartet werden."),
        styleCriticalOk);
}

// A plain click opens the online check dialog. With Shift held the automatic update is launched
// directly and no dialog appears.
void FinoraCenterHeader::onOpenSkyhopButtonClicked()
{
    if (CrossPlatformApi::isKeyDown(CrossPlatformApi::keyShift)) {
        VLMSkyhop::instance()->launchAutoUpdate();
        return;
    }
    // The dialog deletes itself when it closes: it must live on the heap, never on the stack.
    auto* dialog = new OnlineCheckDlg(m_window);
    // Blocks until the dialog is closed. The pointer must not be used after this line, since the
    // dialog has deleted itself by then.
    dialog->exec();
}

// Stores 1 or 0, which setupMenuPage reads back as greater than 0 or not. A larger stored number
// is lost once the user changes the box: a 7 becomes 0 when it is cleared and 1 when it is checked
// again.
void FinoraCenterHeader::onVersionCheckCheckBoxStateChanged(int state)
{
    Q_UNUSED(state)
    cConfiguration::instance().setLong(QStringLiteral("Start"), QStringLiteral("VersionCheckEvery"),
        m_ui->m_versionCheckCheckBox->isChecked() ? 1 : 0);
}

// Writes only 0 or 1, the two values that setupMenuPage applies to the box. A partially checked
// state would count as on.
void FinoraCenterHeader::onSecureStartCheckBoxStateChanged(int state)
{
    cConfiguration::instance().setLong(
        QStringLiteral("Compatibility"), QStringLiteral("FocusStrategy"), state != Qt::Unchecked ? 1 : 0);
}

void FinoraCenterHeader::onAlternativeDownloadMethodCheckBoxStateChanged(int state)
{
    Q_UNUSED(state)
    const bool checked = m_ui->m_alternativeDownloadMethodCheckBox->isChecked();
    // Loaded again on each change, so that the other values come from the file as it is now and
    // not as it was when the window was set up.
    InternetSettings settings(internetSettingsPath());
    settings.m_alternativeDownload = checked;
    // Setting the member changes only this local object; the call passes the change on before the
    // object goes out of scope.
    settings.applyProxySettings();
}

// The resolved path gets a separator at its end, so on Windows a base folder C:\\Hub is passed on
// as C:\\Hub\\.
void FinoraCenterHeader::openProgramFolder()
{
    m_taxCaseArea->openFolder(
        QDir::toNativeSeparators(FileFunctions::resolvePath(QStringLiteral("<BASEDIR>"))) + QDir::separator());
}

void FinoraCenterHeader::changeProxySettings()
{
    if (VLMSkyhop::instance()->showConfiguration())
        return;
    // The settings live in the update program's own dialog: a click that opens nothing says why.
    showMessage(m_window, QStringLiteral("Proxy-Einstellungen"),
        QStringLiteral("Fehler beim \u00d6ffnen der Proxy-Einstellungen!\nDie Proxy-Einstellungen werden im "
                       "Update-Programm vorgenommen, das nicht gestartet werden konnte."),
        styleCriticalOk);
}

void FinoraCenterHeader::onShowObjectBrowser()
{
    // Created on first use and then reused, so a second click brings back the same browser instead
    // of opening another.
    if (!m_objectBrowser) {
        // Has no parent and is a window of its own, so Qt would not delete it together with the
        // main window. The connection below takes care of that.
        auto* browser = new QObjectBrowser();
        // A debugging aid: it neither keeps the program running nor outlives the window.
        browser->setAttribute(Qt::WA_QuitOnClose, false);
        // The browser is also the context object of the connection: if it is destroyed first, Qt
        // drops the connection, and the lambda cannot delete it a second time.
        connect(m_window, &QObject::destroyed, browser, [browser] { delete browser; });
        m_objectBrowser = browser;
    }
    // Also restores the browser if it has been minimised, which show() alone would not do.
    m_objectBrowser->showNormal();
}
