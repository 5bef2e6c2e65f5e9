/*
 * Gives the main window's code direct access to its parts and declares the functions that build
 * them and set their texts. The call of setupUi on the window comes first: until then each pointer
 * is null, so code that reaches through one depends on it. Behind the two public entry points the
 * work is split by area, with one function that builds an area and a matching one for its texts.
 * The two static functions need neither a window nor an object, so link handlers can ask for the
 * web addresses at any time.
 */
#pragma once

#include <QCoreApplication>

// Forward declarations are enough because this class only stores pointers. A source file that
// calls a member of one of these widgets has to include the widget's own header as well.
class AddNewTaxFileHorizontalWidget;
class HoverButton;
class HoverPushButton;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QMainWindow;
class QPushButton;
class QStackedWidget;
class QToolBox;
class QVBoxLayout;
class QWidget;
class SimpleElidedLabel;

// The widget tree of the main window: every widget and layout under the object name that the
// window's code and style sheets address. Built once on the window by setupUi; the widgets belong
// to the window through their Qt parents, this object only points at them.
class FinoraCenterClass
{
    // Supplies tr() with FinoraCenterClass as the translation context, although the class is not a
    // QObject. Renaming the class changes that context, so existing translations would no longer
    // be found. The macro ends in a private section, which is why public: has to follow.
    Q_DECLARE_TR_FUNCTIONS(FinoraCenterClass)

public:
    // Builds the widget tree on the window, one area after the other.
    void setupUi(QMainWindow* window);
    void retranslateUi(QMainWindow* window);

    // [Support] `Webseite`: the address of the support page.
    static QString supportPageAddress();
    // The link of the privacy page, the two account links of the login page ("/datenschutz",
    // "/login/passwort", "/registrierung") and the online calculators go to this web site: scheme,
    // host and port of the support page.
    static QString webSiteHost();

    // Plain pointers are not reset when Qt deletes a widget, so none may be used once the window
    // is gone.
    QWidget* m_centralWidget = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;

    // Header
    QWidget* m_header = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QWidget* leftHeaderWidget = nullptr;
    QVBoxLayout* verticalLayout_8 = nullptr;
    QWidget* m_versionInfoLayoutWidget = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QLabel* m_productTypeLabel = nullptr;
    QLabel* m_versionNumberLabel = nullptr;
    // Opens the login page and, while that page is shown, closes it again; its icon and text
    // change with the role.
    HoverPushButton* m_showLoginPageButton = nullptr;
    HoverButton* m_menuButton = nullptr;
    QLabel* m_horizontalShadowLabel = nullptr;

    // Banner
    QWidget* m_bannerContainer = nullptr;
    QHBoxLayout* m_bannerLayout = nullptr;
    QLabel* m_bannerContent = nullptr;
    QPushButton* m_bannerCloseButton = nullptr;

    // Pages
    QStackedWidget* m_taxFolderWidgetStack = nullptr;

    // Tax-case page
    QWidget* m_taxFolderContentPage = nullptr;
    QVBoxLayout* verticalLayout_6 = nullptr;
    QWidget* m_taxfolderContentHeader = nullptr;
    QHBoxLayout* horizontalLayout_10 = nullptr;
    QPushButton* m_buttonStorageRecent = nullptr;
    QPushButton* m_buttonStorageDirectory = nullptr;
    QWidget* m_fileViewFilterContainer = nullptr;
    QHBoxLayout* horizontalLayout_8 = nullptr;
    QGroupBox* m_dataDirGroupBox = nullptr;
    QHBoxLayout* horizontalLayout_17a_2 = nullptr;
    SimpleElidedLabel* m_currentDataPathLabel = nullptr;
    QPushButton* m_selectDataFolderPushButton = nullptr;
    QGroupBox* m_searchTaxFilesGroupBox = nullptr;
    QHBoxLayout* horizontalLayout_18 = nullptr;
    QLineEdit* m_searchTaxFilesLineEdit = nullptr;
    QGroupBox* m_filterGroupBox = nullptr;
    QHBoxLayout* horizontalLayout_17a = nullptr;
    QComboBox* m_filterTaxFilesComboBox = nullptr;
    QGroupBox* m_sortGroupBox = nullptr;
    QHBoxLayout* horizontalLayout_17 = nullptr;
    QComboBox* m_sortTaxFilesComboBox = nullptr;
    QGroupBox* m_switchViewGroupBox = nullptr;
    QHBoxLayout* horizontalLayout_15 = nullptr;
    QPushButton* m_activateTaxFilesIconListButton = nullptr;
    QPushButton* m_activateTaxFilesListViewButton = nullptr;
    QWidget* m_taxFilesViewLayoutWidget = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    QWidget* m_changeTaxFilesViewLayoutWidget = nullptr;
    QHBoxLayout* horizontalLayout_9 = nullptr;
    QWidget* m_taxFilesFilteredAndDetailedOverviewLayoutWidget = nullptr;
    QHBoxLayout* m_taxFilesFilteredLayout = nullptr;
    QWidget* m_taxFilesFilteredWidget = nullptr;
    QHBoxLayout* horizontalLayout_20 = nullptr;
    HoverButton* m_buttonResetFilter = nullptr;
    HoverButton* m_buttonDetails = nullptr;
    QStackedWidget* m_itemViewLayoutStackedWidget = nullptr;
    QWidget* m_itemViewLayoutStackedWidgetPage = nullptr;
    QVBoxLayout* m_itemViewLayoutStackedWidgetPageVerticalLayout = nullptr;
    QWidget* m_taxFolderContentListHeaderLayoutWidget = nullptr;
    QHBoxLayout* m_taxFolderContentListHeaderLayout = nullptr;
    QWidget* m_nameColumWidget = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLabel* m_nameSortIndicatorLabel = nullptr;
    QWidget* m_fileTypeColumnWidget = nullptr;
    QLabel* m_fileTypeLabel = nullptr;
    QLabel* m_fileTypeSortIndicatorLabel = nullptr;
    QWidget* m_lastModifiedDateColumnWidget = nullptr;
    QLabel* m_lastModifiedDateLabel = nullptr;
    QLabel* m_lastModifiedDateSortIndicatorLabel = nullptr;
    QWidget* m_sendStateColumnWidget = nullptr;
    QLabel* m_sendStateLabel = nullptr;
    QLabel* m_sendStateSortIndicatorLabel = nullptr;
    QWidget* m_taxFileCommentWidget = nullptr;
    QLabel* m_taxFileCommentLabel = nullptr;
    QLabel* m_taxFileCommentSortIndicatorLabel = nullptr;
    QWidget* m_actionsColumnWidget = nullptr;
    QLabel* m_actionsLabel = nullptr;
    // FinoraCenterHeader::applySizes gives it a gap between entries only in icon mode, so the view
    // mode has to be set before that call, and a later change of mode has to see to the spacing
    // itself.
    QListView* m_taxFilesView = nullptr;
    QWidget* m_emptyStatePage = nullptr;
    QHBoxLayout* horizontalLayout_7 = nullptr;
    QHBoxLayout* horizontalLayout_6 = nullptr;
    QLabel* m_emptyDataFolderLabel = nullptr;
    QWidget* m_footer = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    AddNewTaxFileHorizontalWidget* m_addNewTaxFileToCurrentTaxFolderWidget = nullptr;

    // Add-on and settings page
    QWidget* m_overviewAdditionalContentPage = nullptr;
    QVBoxLayout* verticalLayout_12 = nullptr;
    QLabel* m_titleLabel = nullptr;
    // Goes back to item 0 each time the menu button opens the page. The arrows on its items are
    // set by hand for the current index, so an item added later needs that update too.
    QToolBox* m_additionalContentToolBox = nullptr;
    QWidget* m_additionalFunctionsPage = nullptr;
    QVBoxLayout* verticalLayout_16 = nullptr;
    QWidget* additionalFunctionsLayoutWidget = nullptr;
    QGridLayout* m_additionalFunctionsGridLayout = nullptr;
    HoverButton* m_openSteuerBeraterButton = nullptr;
    HoverButton* m_openBelegManagerButton = nullptr;
    HoverButton* m_BruttoNettoGehaltsrechnerButton = nullptr;
    HoverButton* m_lohnsteuerButton = nullptr;
    HoverButton* m_steuerklassenRechnerButton = nullptr;
    QWidget* m_supportPage = nullptr;
    QVBoxLayout* verticalLayout_15 = nullptr;
    QWidget* supportPageLayoutWidget = nullptr;
    QGridLayout* gridLayout_3 = nullptr;
    HoverButton* m_openSupportPageButton = nullptr;
    HoverButton* m_openTeamViewerButton = nullptr;
    HoverButton* m_openSkyhopButton = nullptr;
    QWidget* m_techDetailsPage = nullptr;
    QHBoxLayout* horizontalLayout_11 = nullptr;
    QWidget* technicalDetailsLayoutWidget = nullptr;
    QVBoxLayout* verticalLayout_7 = nullptr;
    QLabel* m_openDataDirLabel = nullptr;
    QLabel* m_moveDataFolderExtrasMenuLabel = nullptr;
    // Shows the state of the tax-case area's folder storage, and that area also handles its
    // changes; the three boxes below are read and written by FinoraCenterHeader.
    QCheckBox* m_checkBoxDataDirRecursive = nullptr;
    QCheckBox* m_secureStartCheckBox = nullptr;
    QCheckBox* m_versionCheckCheckBox = nullptr;
    // Kept in InternetSettings.ini, while the two boxes above are kept in the program's
    // configuration.
    QCheckBox* m_alternativeDownloadMethodCheckBox = nullptr;
    // This label and the two after it work as commands through QLabel::linkActivated: without a
    // link in the text a click does nothing.
    QLabel* m_openProgrammFolderLabel = nullptr;
    QLabel* m_proxySettingsLabel = nullptr;
    QLabel* m_openObjectBrowserLabel = nullptr;
    QLabel* m_resetBanner = nullptr;
    // The text set at build time serves as a template: FinoraCenterHeader::setupMenuPage reads it
    // back and fills in two values. Setting the text again brings back the raw template.
    QLabel* m_finoraVersionInfoLabel = nullptr;

    // Login page
    QWidget* m_loginPage = nullptr;
    QVBoxLayout* verticalLayout_14 = nullptr;
    QLabel* m_headerLoginLabel = nullptr;
    QWidget* m_loginPageControlsLayoutWidget = nullptr;
    QHBoxLayout* horizontalLayout_19 = nullptr;
    QWidget* m_loginDescription = nullptr;
    QVBoxLayout* loginDescriptionLayout = nullptr;
    QLabel* m_loginImage = nullptr;
    QWidget* m_featuresLayoutWidget = nullptr;
    QVBoxLayout* verticalLayout_23 = nullptr;
    QLabel* m_featuresHeaderLabel = nullptr;
    QLabel* m_loginFeaturelistLabel = nullptr;
    QLabel* label = nullptr;
    QWidget* m_loginControlsLayoutWidget = nullptr;
    QVBoxLayout* verticalLayout_13 = nullptr;
    QLabel* m_userNameLabel = nullptr;
    // Filled with the stored user name when the page opens.
    QLineEdit* m_userNameLineEdit = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLineEdit* m_passwordLineEdit = nullptr;
    QPushButton* m_checkLoginPushButton = nullptr;
    QLabel* m_forgotPasswordLabel = nullptr;
    QLabel* m_registerAcountLabel = nullptr;

private:
    // The areas of the window, each with its widgets and its texts.
    void setupHeader();
    void setupBanner();
    void setupTaxCasePage();
    void setupSearchBar();
    void setupMenuPage();
    void setupLoginPage();
    // One for each setup function above, so that texts can be set again without building the
    // widgets a second time.
    void retranslateHeader();
    void retranslateBanner();
    void retranslateTaxCasePage();
    void retranslateSearchBar();
    void retranslateMenuPage();
    void retranslateLoginPage();
};
