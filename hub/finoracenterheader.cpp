// The main window's header, menu page with the add-ons and settings, login page, fonts, sizes and
// style sheets, and the window-level events.
#include "finoracenter.h"

#include "addnewtaxfilehorizontalwidget.h"
#include "applicationcolorscheme.h"
#include "cconfiguration.h"
#include "credentials.h"
#include "crossplatformapi.h"
#include "directorysymbols.h"
#include "filefunctions.h"
#include "finoracenterform.h"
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
#include "webaddress.h"
#include "widgetstyling.h"
#include "windowblockedshadow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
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
#include <QUrl>

namespace {

// Message-box styles of the window's own messages besides the base library's ones.
constexpr unsigned int styleCriticalOk = 0x10;
constexpr unsigned int styleInformationOk = 0x40;

// How often a screen change that happened with a mouse button held down looks again for the release.
constexpr int mouseReleasePollMs = 100;

const QString& groupBoxStyleSheet()
{
    static const QString text = QStringLiteral(
        "QGroupBox{ border: 0px; padding-top: 24px; padding-bottom: 0px; }QGroupBox::title {subcontrol-origin: "
        "margin; subcontrol-position: top left; padding: 0px;}");
    return text;
}

const QString& lineEditStyleSheet()
{
    static const QString text
        = QStringLiteral("QLineEdit{ padding-left: 7px;border-radius: 4px;border: 1px solid @qivColor('Control-frm');"
                         "height: 32px;margin-left: 0.5px;background-color: @qivColor('Control-bkg');color: "
                         "@qivColor('Control-txt');}");
    return text;
}

const QString& comboBoxStyleSheet()
{
    static const QString text = QStringLiteral(
        "QComboBox{ border-radius: 4px;border: 1px solid @qivColor('Control-frm');padding-left: 12px;height: "
        "32px;margin-left: 0.5px;background-color: @qivColor('Control-bkg');color: "
        "@qivColor('Control-txt');}QComboBox::drop-down {subcontrol-origin: padding;subcontrol-position: top "
        "right;width: 24px;border-top-right-radius: 4px;border-bottom-right-radius: 4px;border: "
        "0px;background-color: @qivColor('Control-bkg');color: @qivColor('Control-txt');}QComboBox::down-arrow{image: "
        "@qivPixmapAndSize('chevron-down');}QComboBox QAbstractItemView { border: 1px solid "
        "@qivColor('Control-frm');selection-background-color: @qivColor('ItemView-bkg-h');background-color: "
        "@qivColor('ItemView-bkg');color: @qivColor('ItemView-txt');}");
    return text;
}

const QString& toolBoxStyleSheet()
{
    static const QString text = QStringLiteral(
        "QToolBox{ icon-size: 53px;}QToolBox::tab { background: @qivColor('ItemView-bkg'); color: "
        "@qivColor('ItemView-txt'); }QToolBox::tab:selected { background: @qivColor('ItemView-bkg-a'); color: "
        "@qivColor('ItemView-txt-a');}QWidget { background: @qivColor('ItemView-bkg'); color: "
        "@qivColor('Default-txt'); }");
    return text;
}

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

const QString& loginButtonText()
{
    static const QString text = QStringLiteral("Anmelden | Registrieren");
    return text;
}

QString processed(const QString& styleSheet)
{
    return StylesheetManager::instance()->processStylesheet(styleSheet);
}

QColor schemeColor(const QString& name)
{
    return ApplicationColorScheme::instance()->color(name);
}

QPixmap hubPixmap(const QString& name)
{
    return *hubPixmapManager()->pixmap(name, true);
}

void showMessage(QWidget* owner, const QString& caption, const QString& text, unsigned int style)
{
    CrossPlatformApi::messageBox(
        StringFunctions::toCp1252(text).c_str(), StringFunctions::toCp1252(caption).c_str(), style, owner);
}

// The stored web-account credentials of the hub's login; an empty record when none can be read.
Credentials storedCredentials()
{
    Credentials credentials(QString(), Credentials::AuthNotSet);
    FinoraCredentials(QString()).load(credentials);
    return credentials;
}

QString internetSettingsPath()
{
    return FileFunctions::resolvePath(QStringLiteral("<COMPANYSETTINGS>/InternetSettings.ini"));
}

// A path taken from the settings, where either separator may stand, in the form the system's programs
// expect.
QString nativeProgramPath(const QString& relativePath)
{
    QString path = relativePath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::toNativeSeparators(DirectorySymbols::applicationPath(path));
}

void openCalculator(const char* path)
{
    const QString address = FinoraCenterClass::webSiteHost() + QLatin1String(path);
    CrossPlatformApi::openDocument(StringFunctions::toCp1252(address).c_str());
}

} // namespace

QFont standardFont(int pixelSize, int weight)
{
    // The family stays as read at the first call for the life of the process.
    static const QString family = cConfiguration::instance().getString(
        QStringLiteral("Fonts"), QStringLiteral("Family"), QStringLiteral("Fira Sans"));
    QFont font(family);
    font.setWeight(QFont::Weight(weight));
    font.setPixelSize(MetricManager::instance()->scaleFloor(pixelSize));
    return font;
}

void FinoraCenter::setupWindowAppearance()
{
    applyFonts();
    applyStyleSheets();
    applySizes();
    updateWindowTitle(0, 0);
    ApplicationColorScheme::setBackgroundColor(ui->m_header, schemeColor(QStringLiteral("Layout-bkg")));
    ApplicationColorScheme::setForegroundColor(this, schemeColor(QStringLiteral("Default-txt")));
    new WindowBlockedShadow(this);
}

void FinoraCenter::applyFonts()
{
    QApplication::setFont(standardFont(14, 400));
    const QFont normal = standardFont(14, 400);
    const QList<QWidget*> normalWidgets = { ui->m_filterGroupBox, ui->m_sortGroupBox, ui->m_searchTaxFilesGroupBox,
        ui->m_switchViewGroupBox, ui->m_versionNumberLabel, ui->m_finoraVersionInfoLabel };
    for (QWidget* widget : normalWidgets)
        widget->setFont(normal);
    const QFont large = standardFont(16, 400);
    const QList<QWidget*> largeWidgets = { ui->m_currentDataPathLabel, ui->m_filterTaxFilesComboBox,
        ui->m_sortTaxFilesComboBox, ui->m_searchTaxFilesLineEdit, ui->m_buttonStorageRecent,
        ui->m_buttonStorageDirectory, ui->m_openDataDirLabel, ui->m_moveDataFolderExtrasMenuLabel,
        ui->m_checkBoxDataDirRecursive, ui->m_secureStartCheckBox, ui->m_versionCheckCheckBox,
        ui->m_alternativeDownloadMethodCheckBox, ui->m_openProgrammFolderLabel, ui->m_proxySettingsLabel,
        ui->m_openObjectBrowserLabel, ui->m_nameLabel, ui->m_fileTypeLabel, ui->m_lastModifiedDateLabel,
        ui->m_sendStateLabel, ui->m_taxFileCommentLabel, ui->m_resetBanner };
    for (QWidget* widget : largeWidgets)
        widget->setFont(large);
    QFont underlined = large;
    underlined.setUnderline(true);
    ui->m_buttonResetFilter->setFont(underlined);
    ui->m_buttonDetails->setFont(underlined);
    ui->m_additionalContentToolBox->setFont(standardFont(20, 500));
    ui->m_titleLabel->setFont(standardFont(24, 400));
    ui->m_bannerContent->setFont(standardFont(18, 400));
}

void FinoraCenter::applySizes()
{
    const MetricManager* metrics = MetricManager::instance();
    setMinimumSize(metrics->scale(960), metrics->scale(500));
    ui->m_header->setFixedHeight(metrics->scale(130));
    ui->m_versionNumberLabel->setContentsMargins(0, 0, 0, metrics->scale(20));
    ui->m_taxFilesFilteredAndDetailedOverviewLayoutWidget->setFixedHeight(metrics->scaleFloor(40));
    ui->m_searchTaxFilesGroupBox->setMaximumWidth(metrics->scale(300));
    ui->m_taxFilesFilteredLayout->setContentsMargins(metrics->scale(20), 0, metrics->scale(20), 0);
    ui->m_activateTaxFilesListViewButton->setFixedSize(metrics->scale(32), metrics->scale(32));
    ui->m_activateTaxFilesIconListButton->setFixedSize(metrics->scale(32), metrics->scale(32));
    ui->additionalFunctionsLayoutWidget->setFixedHeight(metrics->scale(200));
    // The table keeps its rows together; the gap belongs to the tiles.
    if (ui->m_taxFilesView->viewMode() == QListView::IconMode)
        ui->m_taxFilesView->setSpacing(metrics->scale(20));
    ui->m_itemViewLayoutStackedWidgetPageVerticalLayout->setContentsMargins(
        0, metrics->scale(20), metrics->scale(20), metrics->scale(20));
    ui->m_addNewTaxFileToCurrentTaxFolderWidget->setFixedHeight(metrics->scale(50));
    offerNewFileModes();
    if (QLayout* footerLayout = ui->m_footer->layout()) {
        footerLayout->setContentsMargins(metrics->scale(QMargins(12, 12, 12, 12)));
        footerLayout->setSpacing(metrics->scale(16));
    }
    ui->m_footer->setFixedHeight(metrics->scale(72));
}

void FinoraCenter::applyStyleSheets()
{
    const QString groupBoxes = processed(groupBoxStyleSheet());
    ui->m_filterGroupBox->setStyleSheet(groupBoxes);
    ui->m_sortGroupBox->setStyleSheet(groupBoxes);
    ui->m_switchViewGroupBox->setStyleSheet(groupBoxes);
    ui->m_searchTaxFilesGroupBox->setStyleSheet(groupBoxes);
    const QString comboBoxes = processed(comboBoxStyleSheet());
    ui->m_filterTaxFilesComboBox->setStyleSheet(comboBoxes);
    ui->m_sortTaxFilesComboBox->setStyleSheet(comboBoxes);
    ui->m_searchTaxFilesLineEdit->setStyleSheet(processed(lineEditStyleSheet()));
    ui->m_additionalContentToolBox->setStyleSheet(processed(toolBoxStyleSheet()));
}

void FinoraCenter::updateVersionLabel()
{
    ui->m_versionNumberLabel->setText(QStringLiteral("Version %1").arg(readVifVersion()));
}

void FinoraCenter::setupHeader()
{
    updateVersionLabel();
    ApplicationColorScheme::setForegroundColor(ui->m_versionNumberLabel, schemeColor(QStringLiteral("Default-txt-d")));
    ui->m_titleLabel->setContentsMargins(scaledLength(10), 0, 0, 0);

    // The login page is reached only through the meta-object: the button stays hidden.
    HoverPushButton* loginButton = ui->m_showLoginPageButton;
    loginButton->setRightPixmap(hubPixmap(QStringLiteral("sc_profile")));
    loginButton->setRightHoverPixmap(hubPixmap(QStringLiteral("sc_profile-h")));
    loginButton->setText(loginButtonText());
    loginButton->setEnabled(true);
    connect(loginButton, &QAbstractButton::clicked, this, &FinoraCenter::onLoginButtonClicked);
    loginButton->hide();

    HoverButton* menuButton = ui->m_menuButton;
    menuButton->setText(QString());
    QPalette transparent = menuButton->palette();
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        for (const QPalette::ColorRole role : { QPalette::Button, QPalette::Shadow, QPalette::Dark, QPalette::Light })
            transparent.setColor(group, role, Qt::transparent);
    }
    menuButton->setPalette(transparent);
    menuButton->setCheckedPalette(transparent);
    menuButton->setCursor(Qt::PointingHandCursor);
    connect(menuButton, &QAbstractButton::clicked, this, &FinoraCenter::onMenuButtonClicked);

    ApplicationColorScheme::setBackgroundColor(ui->m_horizontalShadowLabel, schemeColor(QStringLiteral("Layout-bkg")));
    connect(ui->m_taxFolderWidgetStack, &QStackedWidget::currentChanged, this, &FinoraCenter::updateLoginIcon);
    connect(ui->m_taxFolderWidgetStack, &QStackedWidget::currentChanged, this,
        &FinoraCenter::updateAdditionalFunctionsIcon);

    // The close button floats over the banner's top-right corner (see eventFilter).
    QPushButton* closeButton = ui->m_bannerCloseButton;
    closeButton->setCursor(Qt::PointingHandCursor);
    if (QLayout* layout = closeButton->parentWidget() ? closeButton->parentWidget()->layout() : nullptr)
        layout->removeWidget(closeButton);
    closeButton->move(0, 0);
    closeButton->setFixedSize(scaledLength(32), scaledLength(32));
    ui->m_bannerContainer->installEventFilter(this);

    ui->m_bannerContent->setWordWrap(true);
    connect(ui->m_bannerContent, &QLabel::linkActivated, this, &FinoraCenter::onLinkActivated);
}

void FinoraCenter::setupAddOnButtons()
{
    const QString colorSet = QStringLiteral("SC_AdditionalFeaturesButton");
    const std::pair<HoverButton*, const char*> buttons[] = {
        { ui->m_openSteuerBeraterButton, "sc_addon_steuer-ratgeber" },
        { ui->m_openBelegManagerButton, "sc_addon_beleg-manager" },
        { ui->m_BruttoNettoGehaltsrechnerButton, "sc_addon_rechner" },
        { ui->m_lohnsteuerButton, "sc_addon_lohnsteuer" },
        { ui->m_steuerklassenRechnerButton, "sc_addon_rechner" },
        { ui->m_openSupportPageButton, "sc_addon_kundenservice" },
        { ui->m_openTeamViewerButton, "sc_addon_teamviewer" },
        { ui->m_openSkyhopButton, "sc_addon_online-update" },
    };
    for (const auto& [button, pixmapName] : buttons)
        styleAddOnButton(button, QString::fromLatin1(pixmapName), colorSet);
    for (const auto& entry : buttons)
        entry.first->setCursor(Qt::PointingHandCursor);
}

void FinoraCenter::setupMenuPage()
{
    ApplicationColorScheme::setBackgroundColor(ui->m_titleLabel, schemeColor(QStringLiteral("Layout-bkg")));
    ui->m_titleLabel->setAutoFillBackground(true);

    // A widget does not own the style it is given: the window does.
    auto* toolBoxStyle = new ToolBoxProxy();
    toolBoxStyle->setParent(this);
    ui->m_additionalContentToolBox->setStyle(toolBoxStyle);
    connect(
        ui->m_additionalContentToolBox, &QToolBox::currentChanged, this, &FinoraCenter::onToolBoxCurrentItemChanged);

    setupAddOnButtons();
    connect(ui->m_openSteuerBeraterButton, &QAbstractButton::clicked, this,
        &FinoraCenter::onOpenSteuerBeraterButtonClicked);
    connect(
        ui->m_openBelegManagerButton, &QAbstractButton::clicked, this, &FinoraCenter::onOpenBelegManagerButtonClicked);
    connect(ui->m_BruttoNettoGehaltsrechnerButton, &QAbstractButton::clicked, this,
        &FinoraCenter::onOpenBruttoNettoGehaltsrechnerButtonClicked);
    connect(
        ui->m_lohnsteuerButton, &QAbstractButton::clicked, this, &FinoraCenter::onOpenLohnsteuerRechnerButtonClicked);
    connect(ui->m_steuerklassenRechnerButton, &QAbstractButton::clicked, this,
        &FinoraCenter::onOpenSteuerklassenRechnerButtonClicked);
    connect(
        ui->m_openSupportPageButton, &QAbstractButton::clicked, this, &FinoraCenter::onOpenSupportPageButtonClicked);
    connect(ui->m_openTeamViewerButton, &QAbstractButton::clicked, this, &FinoraCenter::onOpenTeamViewerButtonClicked);
    connect(ui->m_openSkyhopButton, &QAbstractButton::clicked, this, &FinoraCenter::onOpenSkyhopButtonClicked);

    // Each link of the settings page calls its slot, whatever the link text says.
    ui->technicalDetailsLayoutWidget->setStyleSheet(processed(checkBoxStyleSheet()));
    connect(ui->m_openDataDirLabel, &QLabel::linkActivated, this, &FinoraCenter::openDataDir);
    connect(ui->m_moveDataFolderExtrasMenuLabel, &QLabel::linkActivated, this, &FinoraCenter::changeDataDir);
    connect(ui->m_openProgrammFolderLabel, &QLabel::linkActivated, this, &FinoraCenter::openProgramFolder);
    connect(ui->m_proxySettingsLabel, &QLabel::linkActivated, this, &FinoraCenter::changeProxySettings);
    connect(ui->m_openObjectBrowserLabel, &QLabel::linkActivated, this, &FinoraCenter::onShowObjectBrowser);
    ui->m_openDataDirLabel->hide();

    onToolBoxCurrentItemChanged(ui->m_additionalContentToolBox->currentIndex());

    ui->m_finoraVersionInfoLabel->setText(
        ui->m_finoraVersionInfoLabel->text().arg(readVifVersion(), QStringLiteral("5")));
    ApplicationColorScheme::setBackgroundColor(
        ui->m_finoraVersionInfoLabel, schemeColor(QStringLiteral("SC_VersionFooter")));

    ui->m_checkBoxDataDirRecursive->setChecked(m_directoryStorage && m_directoryStorage->isRecursive());
    connect(ui->m_checkBoxDataDirRecursive, &QCheckBox::stateChanged, this,
        &FinoraCenter::onDataDirRecursiveCheckBoxStateChanged);

    cConfiguration& configuration = cConfiguration::instance();
    ui->m_versionCheckCheckBox->setChecked(
        configuration.getLong(QStringLiteral("Start"), QStringLiteral("VersionCheckEvery"), 0) > 0);
    connect(
        ui->m_versionCheckCheckBox, &QCheckBox::stateChanged, this, &FinoraCenter::onVersionCheckCheckBoxStateChanged);

    // Any other value leaves the box as the form has it.
    const long focusStrategy
        = configuration.getLong(QStringLiteral("Compatibility"), QStringLiteral("FocusStrategy"), 0);
    if (focusStrategy == 0 || focusStrategy == 1)
        ui->m_secureStartCheckBox->setChecked(focusStrategy == 1);
    connect(
        ui->m_secureStartCheckBox, &QCheckBox::stateChanged, this, &FinoraCenter::onSecureStartCheckBoxStateChanged);

    const InternetSettings internetSettings(internetSettingsPath());
    ui->m_alternativeDownloadMethodCheckBox->setChecked(internetSettings.m_alternativeDownload);
    connect(ui->m_alternativeDownloadMethodCheckBox, &QCheckBox::stateChanged, this,
        &FinoraCenter::onAlternativeDownloadMethodCheckBoxStateChanged);

    ui->m_openObjectBrowserLabel->show();
    ui->m_resetBanner->show();
}

void FinoraCenter::setupLoginPage()
{
    ui->m_loginImage->setPixmap(hubPixmap(QStringLiteral("sc_save_in_account")));
    ui->m_loginImage->hide();
    // The password is never shown in the clear.
    ui->m_passwordLineEdit->setEchoMode(QLineEdit::Password);
    connect(ui->m_checkLoginPushButton, &QAbstractButton::clicked, this, &FinoraCenter::onCheckLoginButtonClicked);
    for (QLabel* label : { ui->m_forgotPasswordLabel, ui->m_registerAcountLabel, ui->m_loginFeaturelistLabel })
        connect(label, &QLabel::linkActivated, this, &FinoraCenter::onLinkActivated);
    updateLoginIcon(ui->m_taxFolderWidgetStack->currentIndex());
}

void FinoraCenter::updateHeaderIcons()
{
    updateBannerCloseIcon();
    HoverButton* menuButton = ui->m_menuButton;
    menuButton->setIconSize(MetricManager::instance()->semanticSize(QStringLiteral("Icon_XL"), true));
    menuButton->setIcon(hubPixmapManager()->checkableIcon(QStringLiteral("sc_menue"), true), true);
}

void FinoraCenter::onMenuButtonClicked()
{
    QWidget* menuPage = ui->m_overviewAdditionalContentPage;
    if (ui->m_taxFolderWidgetStack->currentWidget() == menuPage) {
        returnToPageLevel(2);
        return;
    }
    ui->m_additionalContentToolBox->setCurrentIndex(0);
    ui->m_taxFolderWidgetStack->setCurrentWidget(menuPage);
    setPageLevel(menuPage, 2);
    // The page change unchecked it.
    ui->m_menuButton->setChecked(true);
}

void FinoraCenter::updateAdditionalFunctionsIcon(int currentWidgetIndex)
{
    Q_UNUSED(currentWidgetIndex)
    ui->m_menuButton->setChecked(false);
}

void FinoraCenter::onCancelSecondLevel()
{
    returnToPageLevel(1);
}

void FinoraCenter::onToolBoxCurrentItemChanged(int index)
{
    QToolBox* toolBox = ui->m_additionalContentToolBox;
    const QPixmap open = hubPixmap(QStringLiteral("sc_toolbox_item_open_arrow"));
    const QPixmap closed = hubPixmap(QStringLiteral("sc_toolbox_item_closed_arrow"));
    for (int item = 0; item < toolBox->count(); ++item) {
        QIcon icon;
        icon.addPixmap(item == index ? open : closed, QIcon::Normal, QIcon::Off);
        toolBox->setItemIcon(item, icon);
    }
}

void FinoraCenter::onLoginButtonClicked()
{
    if (ui->m_taxFolderWidgetStack->currentWidget() != ui->m_loginPage) {
        showLoginPage();
        return;
    }
    if (CrossPlatformApi::isKeyDown(CrossPlatformApi::keyControl)
        && CrossPlatformApi::isKeyDown(CrossPlatformApi::keyShift)) {
        Credentials credentials(QString(), Credentials::AuthNotSet);
        credentials.setUserAndPassword(ui->m_userNameLineEdit->text(), ui->m_passwordLineEdit->text());
        const bool saved = FinoraCredentials(QString()).save(credentials);
        QToolTip::showText(ui->m_showLoginPageButton->mapToGlobal(QPoint(0, 0)),
            saved ? QStringLiteral("Benutzername und Passwort neu gesetzt")
                  : QStringLiteral("Benutzername und Passwort konnten nicht gespeichert werden."));
    }
    returnToPageLevel(2);
}

void FinoraCenter::showLoginPage()
{
    const Credentials credentials = storedCredentials();
    // The user-name field shows the user name alone, never a token that stands in for it.
    ui->m_userNameLineEdit->setText(credentials.userName());
    ui->m_passwordLineEdit->setText(credentials.password());
    HoverPushButton* loginButton = ui->m_showLoginPageButton;
    loginButton->setRightPixmap(hubPixmap(QStringLiteral("sc_menue_close")));
    loginButton->setRightHoverPixmap(hubPixmap(QStringLiteral("sc_menue_close")));
    loginButton->setText(QStringLiteral("Anmeldung schlie\u00dfen"));
    ui->m_loginDescription->hide();
    ui->m_taxFolderWidgetStack->setCurrentWidget(ui->m_loginPage);
    setPageLevel(ui->m_loginPage, 2);
    ui->m_userNameLineEdit->setFocus();
}

void FinoraCenter::onCheckLoginButtonClicked()
{
    if (!ui->m_userNameLineEdit->text().isEmpty() && !ui->m_passwordLineEdit->text().isEmpty())
        return;
    showMessage(this, QStringLiteral("Login"),
        QStringLiteral("Bitte geben Sie Ihren Benutzernamen und das Passwort f\u00fcr Ihr Kundenkonto ein."),
        CrossPlatformApi::styleWarningOk);
}

void FinoraCenter::updateLoginIcon(int currentWidgetIndex)
{
    if (currentWidgetIndex == ui->m_taxFolderWidgetStack->indexOf(ui->m_loginPage))
        return;
    HoverPushButton* loginButton = ui->m_showLoginPageButton;
    loginButton->setRightPixmap(hubPixmap(QStringLiteral("sc_profile")));
    loginButton->setRightHoverPixmap(hubPixmap(QStringLiteral("sc_profile-h")));
    const bool loggedIn = storedCredentials().state() == 9;
    loginButton->setLeftPixmap(loggedIn ? QPixmap() : hubPixmap(QStringLiteral("sc_warning_white")));
    loginButton->setLeftHoverPixmap(loggedIn ? QPixmap() : hubPixmap(QStringLiteral("sc_warning_red")));
    loginButton->setText(loginButtonText());
}

void FinoraCenter::onLinkActivated(const QString& link)
{
    // Links come from downloaded texts too: only web pages and mail addresses are handed on.
    const QUrl url(link, QUrl::TolerantMode);
    const bool mail = url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0 && !url.path().isEmpty();
    if (!mail && !WebAddress::isWebAddress(url))
        return;
    QDesktopServices::openUrl(url);
}

void FinoraCenter::onOpenSteuerBeraterButtonClicked()
{
    const QString program = nativeProgramPath(QStringLiteral("Leafscope.exe"));
    if (QProcess::startDetached(program, { QStringLiteral("search") }, QString()))
        return;
    showMessage(
        this, QStringLiteral("Fehler"), QStringLiteral("Fehler beim Starten des Beraters."), styleInformationOk);
}

void FinoraCenter::onOpenBelegManagerButtonClicked()
{
    // The receipt manager opens over this window; its result is not needed here.
    ReceiptManagerLauncher::run(this);
}

void FinoraCenter::onOpenBruttoNettoGehaltsrechnerButtonClicked()
{
    openCalculator("/service/rechner/brutto-netto-gehaltsrechner/");
}

void FinoraCenter::onOpenLohnsteuerRechnerButtonClicked()
{
    openCalculator("/service/rechner/lohnsteuer-rechner-fuer-sonstige-bezuege/");
}

void FinoraCenter::onOpenSteuerklassenRechnerButtonClicked()
{
    openCalculator("/service/rechner/wahl-der-steuerklasse/");
}

void FinoraCenter::onOpenSupportPageButtonClicked()
{
    const QString caption = QStringLiteral("Support-Seite \u00f6ffnen");
    const QString address = FinoraCenterClass::supportPageAddress();
    if (address.isEmpty()) {
        showMessage(this, caption,
            QStringLiteral(
                "Fehler beim Versuch, die Support-Seite zu \u00f6ffnen!\nDie Adresse ist nicht konfiguriert."),
            styleCriticalOk);
        return;
    }
    if (CrossPlatformApi::openDocument(StringFunctions::toCp1252(address).c_str()))
        return;
    showMessage(this, caption,
        QStringLiteral("Fehler beim \u00d6ffnen der Support-Seite!\nDie Seite kann nicht ge\u00f6ffnet werden."),
        styleCriticalOk);
}

void FinoraCenter::onOpenTeamViewerButtonClicked()
{
    const QString setting = cConfiguration::instance().getString(
        QStringLiteral("Support"), QStringLiteral("TeamViewerEXE"), QStringLiteral("TeamViewerQS.exe"));
    const QString program = nativeProgramPath(setting);
    if (CrossPlatformApi::shellExecuteWithArgs(StringFunctions::toCp1252(program).c_str(), "", ""))
        return;
    showMessage(this, QStringLiteral("TeamViewer Starten"),
        QStringLiteral("Fehler beim \u00d6ffnen des TeamViewers!\nDas Programm konnte nicht gestartet werden."),
        styleCriticalOk);
}

void FinoraCenter::onOpenSkyhopButtonClicked()
{
    if (CrossPlatformApi::isKeyDown(CrossPlatformApi::keyShift)) {
        VLMSkyhop::instance()->launchAutoUpdate();
        return;
    }
    OnlineCheckDlg dialog(this);
    dialog.exec();
}

void FinoraCenter::onVersionCheckCheckBoxStateChanged(int state)
{
    Q_UNUSED(state)
    cConfiguration::instance().setLong(
        QStringLiteral("Start"), QStringLiteral("VersionCheckEvery"), ui->m_versionCheckCheckBox->isChecked() ? 1 : 0);
}

void FinoraCenter::onSecureStartCheckBoxStateChanged(int state)
{
    cConfiguration::instance().setLong(
        QStringLiteral("Compatibility"), QStringLiteral("FocusStrategy"), state != Qt::Unchecked ? 1 : 0);
}

void FinoraCenter::onAlternativeDownloadMethodCheckBoxStateChanged(int state)
{
    Q_UNUSED(state)
    const bool checked = ui->m_alternativeDownloadMethodCheckBox->isChecked();
    InternetSettings settings(internetSettingsPath());
    settings.m_alternativeDownload = checked;
    settings.applyProxySettings();
}

void FinoraCenter::openProgramFolder()
{
    openFolder(QDir::toNativeSeparators(FileFunctions::resolvePath(QStringLiteral("<BASEDIR>"))) + QDir::separator());
}

void FinoraCenter::changeProxySettings()
{
    VLMSkyhop::instance()->showConfiguration();
}

void FinoraCenter::onShowObjectBrowser()
{
    if (!m_objectBrowser) {
        auto* browser = new QObjectBrowser();
        // A debugging aid: it neither keeps the program running nor outlives the window.
        browser->setAttribute(Qt::WA_QuitOnClose, false);
        connect(this, &QObject::destroyed, browser, [browser] { delete browser; });
        m_objectBrowser = browser;
    }
    m_objectBrowser->showNormal();
}

void FinoraCenter::applyScreen()
{
    MetricManager* metrics = MetricManager::instance();
    const int screenIndex = MetricManager::screenIndex(this);
    metrics->updateForScreen(screenIndex, false);
    cConfiguration::instance().setLong(QStringLiteral("Anzeige"), QStringLiteral("LastScreen"), screenIndex);

    applyFonts();
    metrics->emitScaleChanged();
    applySizes();
    applyStyleSheets();
    updateHeaderIcons();
    setupAddOnButtons();
    ui->m_horizontalShadowLabel->setFixedHeight(metrics->scale(8));

    QScreen* windowScreen = screen() ? screen() : QGuiApplication::primaryScreen();
    if (windowScreen) {
        const QRect available = windowScreen->availableGeometry();
        const QSize frame = frameGeometry().size();
        if (frame.width() <= available.width() && frame.height() <= available.height()) {
            if (m_currentTaxFileManager)
                m_currentTaxFileManager->refresh();
        } else {
            QRect placed(QPoint(0, 0), frame.boundedTo(available.size()));
            placed.moveCenter(available.center());
            placed.setTop(placed.top() + metrics->scale(30));
            setGeometry(placed);
        }
    }
    m_screenChanged = false;
}

void FinoraCenter::applyScreenWhenMouseReleased()
{
    if (!m_screenChanged)
        return;
    // While the window is dragged the new metrics wait for the release; window managers that move
    // the window themselves report no button at all.
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        QTimer::singleShot(mouseReleasePollMs, this, &FinoraCenter::applyScreenWhenMouseReleased);
        return;
    }
    applyScreen();
}

bool FinoraCenter::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        if (m_currentTaxFileManager && !m_currentTaxFileManager->isRefreshing())
            QTimer::singleShot(50, this, &FinoraCenter::refreshOrDefer);
        break;
    case QEvent::ScreenChangeInternal:
        // Sent when the window's QWindow reports another screen.
        m_screenChanged = true;
        applyScreenWhenMouseReleased();
        break;
    case QEvent::NonClientAreaMouseButtonRelease:
        if (m_screenChanged)
            applyScreen();
        break;
    default:
        break;
    }
    return QMainWindow::event(event);
}

bool FinoraCenter::eventFilter(QObject* watched, QEvent* event)
{
    if (ui && watched == ui->m_bannerContainer && event->type() == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        ui->m_bannerCloseButton->move(resize->size().width() - ui->m_bannerCloseButton->width(), 0);
    }
    return QMainWindow::eventFilter(watched, event);
}
