/*
 * Builds the complete widget tree of the start window in code and then fills in its German texts.
 * setupUi creates the central widget with its vertical layout, and the setup methods add their
 * parts to it in turn, so the order of the calls is the order on screen and decides the index of
 * each page. Objects belong to their Qt parents; pages start without one and are adopted by the
 * stack or tool box they are added to. The retranslate methods need the finished tree, because
 * they use the members and item positions made before. Links on the login page are derived from
 * the configured support address.
 */
#include "finoracenterform.h"

#include "addnewtaxfilehorizontalwidget.h"
#include "cconfiguration.h"
#include "hoverbutton.h"
#include "hoverpushbutton.h"
#include "simpleelidedlabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMetaObject>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QToolBox>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The object name is what connectSlotsByName matches at the end of setupUi, so renaming an object
// can silently cut its slot off. With a null parent the caller has to pass the result on to a
// container that adopts it, otherwise nobody deletes it. T needs a constructor that takes just the
// parent.
template<typename T> T* widget(QWidget* parent, const char* name)
{
    auto* result = new T(parent);
    result->setObjectName(QString::fromLatin1(name));
    return result;
}

// Passing the owner to the constructor installs the layout on that widget at once. A widget can
// hold only one layout, so this is called once for each owner; Qt refuses a second one with a
// warning. Layouts that are nested in another layout come from innerLayout instead.
template<typename T> T* layout(QWidget* owner, const char* name)
{
    auto* result = new T(owner);
    result->setObjectName(QString::fromLatin1(name));
    return result;
}

// The tax-case page nests several layouts, each with Qt's default margins above and below: on a
// screen 600 pixels high they took the room of the list's rows. The margins at the sides stay.
void keepSideMarginsOnly(QLayout* layout)
{
    // The layout must already sit on its widget here, because margins that were not set explicitly
    // come from the style of that widget. Margins of 11 on all sides become 11, 0, 11, 0. From
    // then on the side margins are fixed values and no longer follow a change of style.
    const QMargins margins = layout->contentsMargins();
    layout->setContentsMargins(margins.left(), 0, margins.right(), 0);
}

// Made without an owner, for a layout that goes inside another one. addLayout of the outer layout
// takes over the ownership, so the result must be added somewhere. Widgets placed in it still need
// the page as their parent.
template<typename T> T* innerLayout(const char* name)
{
    auto* result = new T();
    result->setObjectName(QString::fromLatin1(name));
    return result;
}

// Width and height are only the size hint; the Expanding policy lets the item take up spare width
// and so push its neighbours aside. A spacer is no QObject and has no parent: the layout it is
// added to deletes it, so each call must be followed by addItem, and one spacer can't serve two
// layouts.
QSpacerItem* expandingHorizontal(int width = 40, int height = 20)
{
    return new QSpacerItem(width, height, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// The vertical counterpart: put at the end of a column, it collects the spare height and keeps the
// widgets above it together at the top.
QSpacerItem* expandingVertical(int width = 20, int height = 40)
{
    return new QSpacerItem(width, height, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

// Flat means that the button's frame isn't drawn until it is pressed. Creation and naming go
// through widget, so the rules for the parent and the object name hold here too.
QPushButton* flatButton(QWidget* parent, const char* name)
{
    auto* button = widget<QPushButton>(parent, name);
    button->setFlat(true);
    return button;
}

// A flat group box leaves out most of its frame but keeps the title, which the retranslate methods
// set later.
QGroupBox* flatGroupBox(QWidget* parent, const char* name)
{
    auto* box = widget<QGroupBox>(parent, name);
    box->setFlat(true);
    return box;
}

// One column header of the table: caption and sort indicator side by side.
QWidget* columnHeader(QWidget* parent, const char* name, const char* layoutName, QLabel** caption,
    const char* captionName, QLabel** indicator, const char* indicatorName, bool pointingHand)
{
    // Caption and indicator are handed back through the pointers, so the caller can set widths on
    // the members straight after the call. When indicatorName is null, the indicator pointer is
    // neither read nor written and the column consists of the caption alone.
    auto* column = widget<QWidget>(parent, name);
    auto* columnLayout = layout<QHBoxLayout>(column, layoutName);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    *caption = widget<QLabel>(column, captionName);
    (*caption)->setMargin(10);
    columnLayout->addWidget(*caption);
    if (indicatorName) {
        *indicator = widget<QLabel>(column, indicatorName);
        columnLayout->addWidget(*indicator);
    }
    // The stretch at the end takes the spare width of the column, so the sort indicator stays
    // right beside the caption instead of drifting to the far edge.
    columnLayout->addStretch(1);
    if (pointingHand)
        column->setCursor(Qt::PointingHandCursor);
    return column;
}

// Both values go into one arg call, which replaces them in a single pass: a %1 inside the
// translated text would stay as it is and not be filled with a later value. The text is inserted
// as HTML without escaping, so a translation with a less-than sign or an ampersand has to bring it
// already escaped.
QString linkLabelText(const char* link, const QString& text)
{
    return QStringLiteral("<a href=\"%1\" style=\"color:#202020\">%2</a>").arg(QString::fromLatin1(link), text);
}

} // namespace

// The address is read from the configuration on each call and not kept in this class. Text that
// was built from it earlier, such as the links of the login page, doesn't change until
// retranslateLoginPage runs again.
QString FinoraCenterClass::supportPageAddress()
{
    return cConfiguration::instance().getString(
        QStringLiteral("Support"), QStringLiteral("Webseite"), QStringLiteral("https://www.velmora.example/Support"));
}

QString FinoraCenterClass::webSiteHost()
{
    // The site of the support page: its scheme, host and port.
    const QUrl address(supportPageAddress(), QUrl::TolerantMode);
    // An entry written without a scheme still parses as valid, but as a mere path with an empty
    // host, which is why the host is tested as well; such an entry ends in the built-in address
    // below. From a usable entry with port 8080, the path Support and a query, the scheme, host
    // and port remain. A user name in the entry is dropped too, so it doesn't end up in the links.
    // There is no slash at the end, which callers rely on when they append their path.
    if (address.isValid() && !address.host().isEmpty())
        return address.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
            .toString(QUrl::StripTrailingSlash);
    return QStringLiteral("https://www.velmora.example");
}

// Meant to run once for a window, before anything else uses the members, since each call would
// create a complete new set of widgets. The calls inside depend on one another: the header and
// banner need verticalLayout_3, the three pages need m_taxFolderWidgetStack, and the texts need
// all of them.
void FinoraCenterClass::setupUi(QMainWindow* window)
{
    // A name the window already has is kept, so style sheets or lookups that use it go on working.
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("FinoraCenterClass"));
    window->resize(1359, 1024);
    window->setMinimumSize(0, 0);
    // palette() returns a copy, so the changes take effect only with setPalette below. All three
    // colour groups are set, otherwise the white background would change when the window loses the
    // focus or is disabled. Children inherit these colours unless they set their own.
    QPalette palette = window->palette();
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        palette.setColor(group, QPalette::Base, QColor(255, 255, 255));
        palette.setColor(group, QPalette::Window, QColor(255, 255, 255));
        palette.setColor(group, QPalette::Link, QColor(8, 76, 97));
        palette.setColor(group, QPalette::LinkVisited, QColor(8, 76, 97));
    }
    window->setPalette(palette);
    // Set before the children are created, so they start out with 12 points. Where a label needs
    // another size, it copies the inherited font and changes only the size, which keeps the
    // family.
    QFont windowFont = window->font();
    windowFont.setPointSize(12);
    window->setFont(windowFont);

    m_centralWidget = widget<QWidget>(window, "m_centralWidget");
    verticalLayout_3 = layout<QVBoxLayout>(m_centralWidget, "verticalLayout_3");
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);
    verticalLayout_3->setSpacing(0);

    setupHeader();
    setupBanner();

    m_taxFolderWidgetStack = widget<QStackedWidget>(m_centralWidget, "m_taxFolderWidgetStack");
    m_taxFolderWidgetStack->setFrameShape(QFrame::NoFrame);
    verticalLayout_3->addWidget(m_taxFolderWidgetStack);
    verticalLayout_3->setStretch(3, 1);

    // The order of these three calls fixes the page indices of the stack: tax cases 0, menu 1,
    // login 2. Code that switches pages by index depends on it.
    setupTaxCasePage();
    setupMenuPage();
    setupLoginPage();

    window->setCentralWidget(m_centralWidget);
    // Must come after all setup methods, because it dereferences the labels, buttons and boxes
    // they create and addresses combo box entries and tool box pages by index.
    retranslateUi(window);
    // The start state is chosen explicitly: the tax cases in the outer stack, the list rather than
    // the empty-state picture in the inner one, and the settings page in the tool box, which would
    // otherwise open with its first page.
    m_taxFolderWidgetStack->setCurrentIndex(0);
    m_itemViewLayoutStackedWidget->setCurrentIndex(0);
    m_additionalContentToolBox->setCurrentWidget(m_techDetailsPage);
    // QToolBox creates its own layout in its constructor, so the pointer is valid here although
    // this class never sets one. Without spacing the tabs lie directly on one another.
    m_additionalContentToolBox->layout()->setSpacing(0);
    // Comes last for two reasons. It looks for the window's children by object name, so the pages
    // must have been adopted by then, and the state changes made above don't reach the slots that
    // are connected here.
    QMetaObject::connectSlotsByName(window);
}

// The header with product, version, login and menu button, and the shadow line below it.
void FinoraCenterClass::setupHeader()
{
    // The widgets nest in three levels: the header row holds leftHeaderWidget, that holds a
    // column, and the column holds the row with product and version. The extra column allows a top
    // margin of 16 for the text alone, while the buttons at the right keep the full height of the
    // header.
    m_header = widget<QWidget>(m_centralWidget, "m_header");
    m_header->setAutoFillBackground(true);
    horizontalLayout = layout<QHBoxLayout>(m_header, "horizontalLayout");
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(20, 0, 48, 0);
    leftHeaderWidget = widget<QWidget>(m_header, "leftHeaderWidget");
    leftHeaderWidget->setMinimumWidth(90);
    verticalLayout_8 = layout<QVBoxLayout>(leftHeaderWidget, "verticalLayout_8");
    verticalLayout_8->setContentsMargins(0, 16, 0, 0);
    m_versionInfoLayoutWidget = widget<QWidget>(leftHeaderWidget, "m_versionInfoLayoutWidget");
    m_versionInfoLayoutWidget->setMinimumHeight(60);
    m_versionInfoLayoutWidget->setAutoFillBackground(true);
    horizontalLayout_5 = layout<QHBoxLayout>(m_versionInfoLayoutWidget, "horizontalLayout_5");
    horizontalLayout_5->setSpacing(32);
    horizontalLayout_5->setContentsMargins(0, 0, 0, 0);
    m_productTypeLabel = widget<QLabel>(m_versionInfoLayoutWidget, "m_productTypeLabel");
    // The label inherits the window's 12-point font through its parents; only the size is raised
    // to 24, so family and other attributes stay the same as in the rest of the window.
    QFont productFont = m_productTypeLabel->font();
    productFont.setPointSize(24);
    m_productTypeLabel->setFont(productFont);
    // The disabled group gets its own grey, so the label still looks disabled when the window is.
    // Setting one colour without a group would overwrite all three.
    QPalette productPalette = m_productTypeLabel->palette();
    productPalette.setColor(QPalette::Active, QPalette::WindowText, QColor(0, 67, 112));
    productPalette.setColor(QPalette::Inactive, QPalette::WindowText, QColor(0, 67, 112));
    productPalette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    m_productTypeLabel->setPalette(productPalette);
    horizontalLayout_5->addWidget(m_productTypeLabel);
    m_versionNumberLabel = widget<QLabel>(m_versionInfoLayoutWidget, "m_versionNumberLabel");
    m_versionNumberLabel->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    horizontalLayout_5->addWidget(m_versionNumberLabel);
    horizontalLayout_5->addItem(expandingHorizontal(32, 20));
    verticalLayout_8->addWidget(m_versionInfoLayoutWidget);
    verticalLayout_8->addItem(expandingVertical());
    horizontalLayout->addWidget(leftHeaderWidget);
    // This spacer pushes the login and menu buttons to the right edge. Its place between the left
    // widget and the buttons is what splits the row.
    horizontalLayout->addItem(expandingHorizontal());
    m_showLoginPageButton = widget<HoverPushButton>(m_header, "m_showLoginPageButton");
    m_showLoginPageButton->setFlat(true);
    m_showLoginPageButton->setIconSize(QSize(30, 30));
    // The path is relative to the working directory of the process, not to the program file, and
    // the same goes for the other picture paths in these methods. When the file isn't found there
    // is no error: the button merely has no icon.
    m_showLoginPageButton->setIcon(
        QIcon(QStringLiteral("../lz/media/images/finora_center/icon/functional/default/profile@4x.png")));
    horizontalLayout->addWidget(m_showLoginPageButton);
    m_menuButton = widget<HoverButton>(m_header, "m_menuButton");
    m_menuButton->setFlat(true);
    // Checkable, so the button keeps its pressed look after a click and can show that the menu is
    // open; whoever leaves the menu page by another way has to uncheck it.
    m_menuButton->setCheckable(true);
    m_menuButton->setIconSize(QSize(64, 64));
    horizontalLayout->addWidget(m_menuButton);
    verticalLayout_3->addWidget(m_header);

    m_horizontalShadowLabel = widget<QLabel>(m_centralWidget, "m_horizontalShadowLabel");
    m_horizontalShadowLabel->setFixedHeight(10);
    m_horizontalShadowLabel->setAutoFillBackground(true);
    // A pixmap set on the label is stretched to the full width and the fixed height of 10, so a
    // narrow picture is enough for the line. No pixmap is set here.
    m_horizontalShadowLabel->setScaledContents(true);
    verticalLayout_3->addWidget(m_horizontalShadowLabel);
}

// The banner area below the header.
void FinoraCenterClass::setupBanner()
{
    // Only the widgets are made here. Loading the descriptions, connecting the signals and placing
    // the close button is the work of FinoraCenterBanner::setupBanner, which therefore has to run
    // after setupUi.
    m_bannerContainer = widget<QWidget>(m_centralWidget, "m_bannerContainer");
    m_bannerContainer->setAutoFillBackground(true);
    m_bannerLayout = layout<QHBoxLayout>(m_bannerContainer, "m_bannerLayout");
    m_bannerLayout->setSpacing(0);
    m_bannerLayout->addItem(new QSpacerItem(40, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_bannerContent = widget<QLabel>(m_bannerContainer, "m_bannerContent");
    // Long text wraps and the label grows with it, but between 50 and 120 pixels, so a banner can
    // neither collapse nor push the list of tax cases out of a low window.
    m_bannerContent->setMinimumHeight(50);
    m_bannerContent->setMaximumHeight(120);
    m_bannerContent->setAlignment(Qt::AlignCenter);
    m_bannerContent->setWordWrap(true);
    m_bannerLayout->addWidget(m_bannerContent);
    m_bannerLayout->addItem(new QSpacerItem(24, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_bannerCloseButton = flatButton(m_bannerContainer, "m_bannerCloseButton");
    m_bannerCloseButton->setIcon(
        QIcon(QStringLiteral("../lz/media/images/sc/icon/functional/white/schliessen_small_4x.png")));
    m_bannerLayout->addWidget(m_bannerCloseButton);
    // Index 1 is the text: the items are the left spacer 0, the text 1, the gap 2 and the close
    // button 3. As the only one with a stretch factor it gets all spare width, so the amount 4 has
    // the same effect as any other positive number.
    m_bannerLayout->setStretch(1, 4);
    verticalLayout_3->addWidget(m_bannerContainer);
}

// Page 1: the tax cases, with the storage choice, the data folder, the search bar, the view and the footer.
void FinoraCenterClass::setupTaxCasePage()
{
    // Created without a parent; addWidget of the stack at the end of the method adopts it. Until
    // then its children hang on a page that belongs to no window.
    m_taxFolderContentPage = widget<QWidget>(nullptr, "m_taxFolderContentPage");
    verticalLayout_6 = layout<QVBoxLayout>(m_taxFolderContentPage, "verticalLayout_6");
    keepSideMarginsOnly(verticalLayout_6);
    m_taxfolderContentHeader = widget<QWidget>(m_taxFolderContentPage, "m_taxfolderContentHeader");
    horizontalLayout_10 = layout<QHBoxLayout>(m_taxfolderContentHeader, "horizontalLayout_10");
    keepSideMarginsOnly(horizontalLayout_10);
    m_buttonStorageRecent = flatButton(m_taxfolderContentHeader, "m_buttonStorageRecent");
    // Checkable, but not made exclusive here, unlike the view buttons further down: checking one
    // of the two leaves the other as it is, so code that changes the storage choice has to set
    // both.
    m_buttonStorageRecent->setCheckable(true);
    m_buttonStorageRecent->setChecked(true);
    horizontalLayout_10->addWidget(m_buttonStorageRecent);
    m_buttonStorageDirectory = flatButton(m_taxfolderContentHeader, "m_buttonStorageDirectory");
    m_buttonStorageDirectory->setCheckable(true);
    horizontalLayout_10->addWidget(m_buttonStorageDirectory);
    horizontalLayout_10->addItem(expandingHorizontal());
    // The resting state has a transparent line of 2 pixels under the text. It reserves the room
    // for the coloured line of the checked state, so the text doesn't jump when the choice
    // changes. The hover rule leaves out the checked button, which keeps its blue line under the
    // mouse.
    const QString storageButtonStyle
        = QStringLiteral("QPushButton{ color: rgb(161, 161, 161); padding-bottom: 10px; margin: 15px; border: none;"
                         " border-bottom: 2px solid transparent; }"
                         "QPushButton:pressed{ color: rgb(43, 86, 124); border-bottom: 2px solid rgb(43, 86, 124); }"
                         "QPushButton:checked{ color: rgb(34, 69, 101); border-bottom: 2px solid rgb(34, 69, 101); }"
                         "QPushButton:hover:!checked{ border-bottom: 2px solid rgb(161, 161, 161); }");
    m_buttonStorageRecent->setStyleSheet(storageButtonStyle);
    m_buttonStorageDirectory->setStyleSheet(storageButtonStyle);
    verticalLayout_6->addWidget(m_taxfolderContentHeader);

    // Widgets join this row from left to right in the order of the addWidget calls: data folder,
    // search, filter, sorting, view buttons and the container for further controls.
    m_fileViewFilterContainer = widget<QWidget>(m_taxFolderContentPage, "m_fileViewFilterContainer");
    horizontalLayout_8 = layout<QHBoxLayout>(m_fileViewFilterContainer, "horizontalLayout_8");
    keepSideMarginsOnly(horizontalLayout_8);
    horizontalLayout_8->setSpacing(20);
    m_dataDirGroupBox = flatGroupBox(m_fileViewFilterContainer, "m_dataDirGroupBox");
    m_dataDirGroupBox->setStyleSheet(QStringLiteral(
        "QGroupBox{ border: 0px; padding-top: 10px; padding-bottom: 0px; }"
        "QGroupBox::title{ subcontrol-origin: margin; subcontrol-position: top left; padding: 0 3px; }"));
    horizontalLayout_17a_2 = layout<QHBoxLayout>(m_dataDirGroupBox, "horizontalLayout_17a_2");
    m_currentDataPathLabel = widget<SimpleElidedLabel>(m_dataDirGroupBox, "m_currentDataPathLabel");
    m_currentDataPathLabel->setMargin(5);
    horizontalLayout_17a_2->addWidget(m_currentDataPathLabel);
    m_selectDataFolderPushButton = flatButton(m_dataDirGroupBox, "m_selectDataFolderPushButton");
    m_selectDataFolderPushButton->setAutoFillBackground(true);
    horizontalLayout_17a_2->addWidget(m_selectDataFolderPushButton);
    horizontalLayout_17a_2->addItem(new QSpacerItem(5, 5, QSizePolicy::Fixed, QSizePolicy::Fixed));
    horizontalLayout_8->addWidget(m_dataDirGroupBox);
    // The position of this call matters twice: setupSearchBar needs m_fileViewFilterContainer and
    // horizontalLayout_8, and it appends its three boxes to the row, which puts them between the
    // data folder and the view buttons.
    setupSearchBar();
    m_switchViewGroupBox = flatGroupBox(m_fileViewFilterContainer, "m_switchViewGroupBox");
    horizontalLayout_15 = layout<QHBoxLayout>(m_switchViewGroupBox, "horizontalLayout_15");
    horizontalLayout_15->setContentsMargins(0, 0, 0, 0);
    // Auto-exclusive buttons work as a group when they share a parent, so both have to be children
    // of m_switchViewGroupBox. Checking one then unchecks the other, and a click on the checked
    // one can't switch it off. The lambda also adds the button to the row, so the order of its
    // calls is the order on screen.
    const auto viewButton = [&](const char* name, const QString& normalIcon, const QString& activeIcon) {
        QPushButton* button = flatButton(m_switchViewGroupBox, name);
        button->setCheckable(true);
        button->setAutoExclusive(true);
        button->setIconSize(QSize(32, 32));
        button->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255); border: none;"));
        // The two files are assigned by icon mode, Normal and Active. The empty size lets the icon
        // use each picture at its own size and scale it down to the 32 pixels set above.
        QIcon icon;
        icon.addFile(normalIcon, QSize(), QIcon::Normal);
        icon.addFile(activeIcon, QSize(), QIcon::Active);
        button->setIcon(icon);
        horizontalLayout_15->addWidget(button);
        return button;
    };
    m_activateTaxFilesIconListButton = viewButton("m_activateTaxFilesIconListButton",
        QStringLiteral("../lz/media/images/finora_center/icon/view-mode-selector/default/ansicht_cards_4x.png"),
        QStringLiteral("../lz/media/images/finora_center/icon/view-mode-selector/active/ansicht_cards_4x.png"));
    m_activateTaxFilesIconListButton->setChecked(true);
    m_activateTaxFilesListViewButton = viewButton("m_activateTaxFilesListViewButton",
        QStringLiteral("../lz/media/images/finora_center/icon/view-mode-selector/default/ansicht_list_4x.png"),
        QStringLiteral("../lz/media/images/finora_center/icon/view-mode-selector/active/ansicht_list_4x.png"));
    horizontalLayout_8->addWidget(m_switchViewGroupBox);
    m_taxFilesViewLayoutWidget = widget<QWidget>(m_fileViewFilterContainer, "m_taxFilesViewLayoutWidget");
    verticalLayout_5 = layout<QVBoxLayout>(m_taxFilesViewLayoutWidget, "verticalLayout_5");
    verticalLayout_5->setContentsMargins(0, 0, 0, 0);
    m_changeTaxFilesViewLayoutWidget = widget<QWidget>(m_taxFilesViewLayoutWidget, "m_changeTaxFilesViewLayoutWidget");
    horizontalLayout_9 = layout<QHBoxLayout>(m_changeTaxFilesViewLayoutWidget, "horizontalLayout_9");
    verticalLayout_5->addWidget(m_changeTaxFilesViewLayoutWidget);
    horizontalLayout_8->addWidget(m_taxFilesViewLayoutWidget);
    verticalLayout_6->addWidget(m_fileViewFilterContainer);

    m_taxFilesFilteredAndDetailedOverviewLayoutWidget
        = widget<QWidget>(m_taxFolderContentPage, "m_taxFilesFilteredAndDetailedOverviewLayoutWidget");
    m_taxFilesFilteredAndDetailedOverviewLayoutWidget->setMinimumHeight(30);
    // The copied palette is changed for all colour groups at once, because setColor is called
    // without a group. The yellow applies to this bar and is inherited by its children, while the
    // rest of the page stays white.
    QPalette filteredPalette = m_taxFilesFilteredAndDetailedOverviewLayoutWidget->palette();
    filteredPalette.setColor(QPalette::Base, QColor(248, 227, 152));
    filteredPalette.setColor(QPalette::Window, QColor(248, 227, 152));
    m_taxFilesFilteredAndDetailedOverviewLayoutWidget->setPalette(filteredPalette);
    m_taxFilesFilteredLayout
        = layout<QHBoxLayout>(m_taxFilesFilteredAndDetailedOverviewLayoutWidget, "m_taxFilesFilteredLayout");
    m_taxFilesFilteredLayout->setSpacing(0);
    m_taxFilesFilteredWidget
        = widget<QWidget>(m_taxFilesFilteredAndDetailedOverviewLayoutWidget, "m_taxFilesFilteredWidget");
    horizontalLayout_20 = layout<QHBoxLayout>(m_taxFilesFilteredWidget, "horizontalLayout_20");
    horizontalLayout_20->setSpacing(16);
    horizontalLayout_20->setContentsMargins(0, 0, 0, 0);
    // The spacer takes the free width on the left, so both buttons of the filter bar sit at the
    // right. It can grow but not shrink below 10 pixels.
    horizontalLayout_20->addItem(new QSpacerItem(10, 20, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    m_buttonResetFilter = widget<HoverButton>(m_taxFilesFilteredWidget, "m_buttonResetFilter");
    horizontalLayout_20->addWidget(m_buttonResetFilter);
    m_buttonDetails = widget<HoverButton>(m_taxFilesFilteredWidget, "m_buttonDetails");
    horizontalLayout_20->addWidget(m_buttonDetails);
    m_taxFilesFilteredLayout->addWidget(m_taxFilesFilteredWidget);
    m_taxFilesFilteredLayout->setStretch(0, 5);
    verticalLayout_6->addWidget(m_taxFilesFilteredAndDetailedOverviewLayoutWidget);

    // Two pages share this place: index 0 is the table with its column headers, index 1 the
    // picture shown for an empty folder. As the headers are part of page 0, they disappear
    // together with the list.
    m_itemViewLayoutStackedWidget = widget<QStackedWidget>(m_taxFolderContentPage, "m_itemViewLayoutStackedWidget");
    m_itemViewLayoutStackedWidget->setMinimumHeight(60);
    m_itemViewLayoutStackedWidgetPage = widget<QWidget>(nullptr, "m_itemViewLayoutStackedWidgetPage");
    m_itemViewLayoutStackedWidgetPageVerticalLayout
        = layout<QVBoxLayout>(m_itemViewLayoutStackedWidgetPage, "m_itemViewLayoutStackedWidgetPageVerticalLayout");
    m_taxFolderContentListHeaderLayoutWidget
        = widget<QWidget>(m_itemViewLayoutStackedWidgetPage, "m_taxFolderContentListHeaderLayoutWidget");
    m_taxFolderContentListHeaderLayoutWidget->setAutoFillBackground(true);
    m_taxFolderContentListHeaderLayout
        = layout<QHBoxLayout>(m_taxFolderContentListHeaderLayoutWidget, "m_taxFolderContentListHeaderLayout");
    keepSideMarginsOnly(m_taxFolderContentListHeaderLayout);
    QWidget* headerParent = m_taxFolderContentListHeaderLayoutWidget;
    // Each call creates a column and fills the caption and indicator members through the pointers,
    // so the widths below can be set on them at once. The columns aren't in the header row yet;
    // the loop further down adds them.
    m_nameColumWidget = columnHeader(headerParent, "m_nameColumWidget", "horizontalLayout_12", &m_nameLabel,
        "m_nameLabel", &m_nameSortIndicatorLabel, "m_nameSortIndicatorLabel", true);
    m_fileTypeColumnWidget = columnHeader(headerParent, "m_fileTypeColumnWidget", "horizontalLayout_13",
        &m_fileTypeLabel, "m_fileTypeLabel", &m_fileTypeSortIndicatorLabel, "m_fileTypeSortIndicatorLabel", true);
    m_fileTypeLabel->setMinimumWidth(170);
    m_lastModifiedDateColumnWidget = columnHeader(headerParent, "m_lastModifiedDateColumnWidget", "horizontalLayout_14",
        &m_lastModifiedDateLabel, "m_lastModifiedDateLabel", &m_lastModifiedDateSortIndicatorLabel,
        "m_lastModifiedDateSortIndicatorLabel", true);
    m_lastModifiedDateLabel->setMinimumWidth(50);
    m_lastModifiedDateLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_sendStateColumnWidget = columnHeader(headerParent, "m_sendStateColumnWidget", "horizontalLayout_16",
        &m_sendStateLabel, "m_sendStateLabel", &m_sendStateSortIndicatorLabel, "m_sendStateSortIndicatorLabel", true);
    m_sendStateLabel->setMinimumWidth(130);
    m_sendStateLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_taxFileCommentWidget
        = columnHeader(headerParent, "m_taxFileCommentWidget", "horizontalLayout_21", &m_taxFileCommentLabel,
            "m_taxFileCommentLabel", &m_taxFileCommentSortIndicatorLabel, "m_taxFileCommentSortIndicatorLabel", false);
    m_taxFileCommentLabel->setMinimumWidth(150);
    // columnHeader takes the address of a pointer in any case. Because the indicator name is null,
    // this variable is left untouched, and the actions column has nothing to show a sort order
    // with.
    QLabel* noIndicator = nullptr;
    m_actionsColumnWidget = columnHeader(headerParent, "m_actionsColumnWidget", "horizontalLayout_22", &m_actionsLabel,
        "m_actionsLabel", &noIndicator, nullptr, false);
    // The column is fixed at 115 and the caption at 80, so 35 pixels are left for the stretch
    // behind it. The margin set next replaces the 10 that columnHeader gives its captions.
    m_actionsColumnWidget->setFixedWidth(115);
    m_actionsLabel->setFixedWidth(80);
    m_actionsLabel->setMargin(-6);
    // Decides the order of the columns from left to right. A new column has to be created above
    // and listed here, otherwise it remains a child of the header without a place in its layout.
    for (QWidget* column : { m_nameColumWidget, m_fileTypeColumnWidget, m_lastModifiedDateColumnWidget,
             m_sendStateColumnWidget, m_taxFileCommentWidget, m_actionsColumnWidget })
        m_taxFolderContentListHeaderLayout->addWidget(column);
    m_itemViewLayoutStackedWidgetPageVerticalLayout->addWidget(m_taxFolderContentListHeaderLayoutWidget);
    m_taxFilesView = widget<QListView>(m_itemViewLayoutStackedWidgetPage, "m_taxFilesView");
    // Without mouse tracking the view gets move events only while a button is held down. With it,
    // the entry under the pointer can react to the mere movement of the mouse.
    m_taxFilesView->setMouseTracking(true);
    m_taxFilesView->setFrameShape(QFrame::NoFrame);
    // Adjust makes the view arrange its entries again when its size changes. The default does this
    // only once, so cards in the icon view would keep their old line breaks after the window is
    // resized.
    m_taxFilesView->setResizeMode(QListView::Adjust);
    m_taxFilesView->setSpacing(0);
    m_itemViewLayoutStackedWidgetPageVerticalLayout->addWidget(m_taxFilesView);
    m_itemViewLayoutStackedWidget->addWidget(m_itemViewLayoutStackedWidgetPage);
    m_emptyStatePage = widget<QWidget>(nullptr, "m_emptyStatePage");
    horizontalLayout_7 = layout<QHBoxLayout>(m_emptyStatePage, "horizontalLayout_7");
    // The inner layout has no owner until addLayout below hands it to horizontalLayout_7. The
    // label therefore gets the page as its parent directly, and the two expanding spacers around
    // it keep the picture in the middle.
    horizontalLayout_6 = innerLayout<QHBoxLayout>("horizontalLayout_6");
    horizontalLayout_6->setSpacing(6);
    horizontalLayout_6->addItem(expandingHorizontal());
    m_emptyDataFolderLabel = widget<QLabel>(m_emptyStatePage, "m_emptyDataFolderLabel");
    m_emptyDataFolderLabel->setPixmap(
        QPixmap(QStringLiteral("../lz/media/images/finora_center/icon/sonstiges/empty_state@4x.png")));
    horizontalLayout_6->addWidget(m_emptyDataFolderLabel);
    horizontalLayout_6->addItem(expandingHorizontal());
    horizontalLayout_7->addLayout(horizontalLayout_6);
    m_itemViewLayoutStackedWidget->addWidget(m_emptyStatePage);
    verticalLayout_6->addWidget(m_itemViewLayoutStackedWidget);

    m_footer = widget<QWidget>(m_taxFolderContentPage, "m_footer");
    m_footer->setAutoFillBackground(true);
    horizontalLayout_2 = layout<QHBoxLayout>(m_footer, "horizontalLayout_2");
    horizontalLayout_2->addItem(expandingHorizontal());
    m_addNewTaxFileToCurrentTaxFolderWidget = new AddNewTaxFileHorizontalWidget(m_footer);
    m_addNewTaxFileToCurrentTaxFolderWidget->setObjectName(QStringLiteral("m_addNewTaxFileToCurrentTaxFolderWidget"));
    horizontalLayout_2->addWidget(m_addNewTaxFileToCurrentTaxFolderWidget);
    // Item 0 is the spacer. It takes the spare width, so the widget for a new tax file stays at
    // the right edge with its own width.
    horizontalLayout_2->setStretch(0, 1);
    verticalLayout_6->addWidget(m_footer);
    // From here on the stack owns the page. Being the first one added, it has index 0, the index
    // setupUi selects at the end.
    m_taxFolderWidgetStack->addWidget(m_taxFolderContentPage);
}

// The search field, the mode filter and the sort box above the list.
void FinoraCenterClass::setupSearchBar()
{
    // Appends to horizontalLayout_8, which setupTaxCasePage has created just before; this method
    // can't be called alone. Titles and entries get their text in retranslateSearchBar.
    m_searchTaxFilesGroupBox = flatGroupBox(m_fileViewFilterContainer, "m_searchTaxFilesGroupBox");
    horizontalLayout_18 = layout<QHBoxLayout>(m_searchTaxFilesGroupBox, "horizontalLayout_18");
    m_searchTaxFilesLineEdit = widget<QLineEdit>(m_searchTaxFilesGroupBox, "m_searchTaxFilesLineEdit");
    m_searchTaxFilesLineEdit->setMinimumHeight(27);
    horizontalLayout_18->addWidget(m_searchTaxFilesLineEdit);
    horizontalLayout_8->addWidget(m_searchTaxFilesGroupBox);
    m_filterGroupBox = flatGroupBox(m_fileViewFilterContainer, "m_filterGroupBox");
    horizontalLayout_17a = layout<QHBoxLayout>(m_filterGroupBox, "horizontalLayout_17a");
    m_filterTaxFilesComboBox = widget<QComboBox>(m_filterGroupBox, "m_filterTaxFilesComboBox");
    // An entry without text, to hold place 0 for retranslateSearchBar. setItemText on an index
    // that doesn't exist does nothing, so without this line the text for showing everything would
    // be lost silently.
    m_filterTaxFilesComboBox->addItem(QString());
    m_filterTaxFilesComboBox->setFrame(true);
    horizontalLayout_17a->addWidget(m_filterTaxFilesComboBox);
    horizontalLayout_8->addWidget(m_filterGroupBox);
    m_sortGroupBox = flatGroupBox(m_fileViewFilterContainer, "m_sortGroupBox");
    horizontalLayout_17 = layout<QHBoxLayout>(m_sortGroupBox, "horizontalLayout_17");
    horizontalLayout_17->setContentsMargins(0, 0, 0, 0);
    m_sortTaxFilesComboBox = widget<QComboBox>(m_sortGroupBox, "m_sortTaxFilesComboBox");
    // Three empty entries for the texts set later: 0 newest first, 1 A-Z, 2 Z-A. The number here
    // and the indices in retranslateSearchBar have to be changed together.
    for (int item = 0; item < 3; ++item)
        m_sortTaxFilesComboBox->addItem(QString());
    m_sortTaxFilesComboBox->setFrame(true);
    m_sortTaxFilesComboBox->setStyleSheet(QString());
    horizontalLayout_17->addWidget(m_sortTaxFilesComboBox);
    horizontalLayout_8->addWidget(m_sortGroupBox);
}

// Page 2: add-ons and settings.
void FinoraCenterClass::setupMenuPage()
{
    m_overviewAdditionalContentPage = widget<QWidget>(nullptr, "m_overviewAdditionalContentPage");
    verticalLayout_12 = layout<QVBoxLayout>(m_overviewAdditionalContentPage, "verticalLayout_12");
    verticalLayout_12->setSpacing(0);
    m_titleLabel = widget<QLabel>(m_overviewAdditionalContentPage, "m_titleLabel");
    m_titleLabel->setMargin(10);
    verticalLayout_12->addWidget(m_titleLabel);
    // The pages are added below with empty titles, and retranslateMenuPage sets the titles by
    // index: additional functions 0, support 1, settings 2. A page inserted in between shifts the
    // titles of those after it.
    m_additionalContentToolBox = widget<QToolBox>(m_overviewAdditionalContentPage, "m_additionalContentToolBox");
    m_additionalContentToolBox->setStyleSheet(
        QStringLiteral("QToolBox{ icon-size: 60px; }"
                       "QToolBox::tab{ background: white; color: black; height: 90px; }"
                       "QToolBox::tab:selected{ background: #007ac3; color: white; height: 60px; }"
                       "QToolBox > QWidget{ background: white; }"));

    m_additionalFunctionsPage = widget<QWidget>(nullptr, "m_additionalFunctionsPage");
    verticalLayout_16 = layout<QVBoxLayout>(m_additionalFunctionsPage, "verticalLayout_16");
    additionalFunctionsLayoutWidget = widget<QWidget>(m_additionalFunctionsPage, "additionalFunctionsLayoutWidget");
    m_additionalFunctionsGridLayout
        = layout<QGridLayout>(additionalFunctionsLayoutWidget, "m_additionalFunctionsGridLayout");
    m_additionalFunctionsGridLayout->setSpacing(20);
    QWidget* functions = additionalFunctionsLayoutWidget;
    m_openSteuerBeraterButton = widget<HoverButton>(functions, "m_openSteuerBeraterButton");
    m_openBelegManagerButton = widget<HoverButton>(functions, "m_openBelegManagerButton");
    m_BruttoNettoGehaltsrechnerButton = widget<HoverButton>(functions, "m_BruttoNettoGehaltsrechnerButton");
    m_lohnsteuerButton = widget<HoverButton>(functions, "m_lohnsteuerButton");
    m_steuerklassenRechnerButton = widget<HoverButton>(functions, "m_steuerklassenRechnerButton");
    // The third number is the column. Column 2 has no widget, so the buttons lie in columns 0, 1,
    // 3, 4 and 5 of a single row.
    m_additionalFunctionsGridLayout->addWidget(m_openSteuerBeraterButton, 0, 0);
    m_additionalFunctionsGridLayout->addWidget(m_openBelegManagerButton, 0, 1);
    m_additionalFunctionsGridLayout->addWidget(m_BruttoNettoGehaltsrechnerButton, 0, 3);
    m_additionalFunctionsGridLayout->addWidget(m_lohnsteuerButton, 0, 4);
    m_additionalFunctionsGridLayout->addWidget(m_steuerklassenRechnerButton, 0, 5);
    verticalLayout_16->addWidget(additionalFunctionsLayoutWidget);
    m_additionalContentToolBox->addItem(m_additionalFunctionsPage, QString());

    m_supportPage = widget<QWidget>(nullptr, "m_supportPage");
    verticalLayout_15 = layout<QVBoxLayout>(m_supportPage, "verticalLayout_15");
    supportPageLayoutWidget = widget<QWidget>(m_supportPage, "supportPageLayoutWidget");
    gridLayout_3 = layout<QGridLayout>(supportPageLayoutWidget, "gridLayout_3");
    gridLayout_3->setSpacing(20);
    m_openSupportPageButton = widget<HoverButton>(supportPageLayoutWidget, "m_openSupportPageButton");
    m_openTeamViewerButton = widget<HoverButton>(supportPageLayoutWidget, "m_openTeamViewerButton");
    m_openSkyhopButton = widget<HoverButton>(supportPageLayoutWidget, "m_openSkyhopButton");
    gridLayout_3->addWidget(m_openSupportPageButton, 0, 0);
    gridLayout_3->addWidget(m_openTeamViewerButton, 0, 1);
    gridLayout_3->addWidget(m_openSkyhopButton, 0, 2);
    verticalLayout_15->addWidget(supportPageLayoutWidget);
    m_additionalContentToolBox->addItem(m_supportPage, QString());

    m_techDetailsPage = widget<QWidget>(nullptr, "m_techDetailsPage");
    horizontalLayout_11 = layout<QHBoxLayout>(m_techDetailsPage, "horizontalLayout_11");
    technicalDetailsLayoutWidget = widget<QWidget>(m_techDetailsPage, "technicalDetailsLayoutWidget");
    verticalLayout_7 = layout<QVBoxLayout>(technicalDetailsLayoutWidget, "verticalLayout_7");
    verticalLayout_7->setSpacing(12);
    QWidget* details = technicalDetailsLayoutWidget;
    m_openDataDirLabel = widget<QLabel>(details, "m_openDataDirLabel");
    m_moveDataFolderExtrasMenuLabel = widget<QLabel>(details, "m_moveDataFolderExtrasMenuLabel");
    m_checkBoxDataDirRecursive = widget<QCheckBox>(details, "m_checkBoxDataDirRecursive");
    m_secureStartCheckBox = widget<QCheckBox>(details, "m_secureStartCheckBox");
    m_versionCheckCheckBox = widget<QCheckBox>(details, "m_versionCheckCheckBox");
    // This is only the state in which the box starts; the other check boxes of the page start
    // unchecked.
    m_versionCheckCheckBox->setChecked(true);
    m_alternativeDownloadMethodCheckBox = widget<QCheckBox>(details, "m_alternativeDownloadMethodCheckBox");
    m_openProgrammFolderLabel = widget<QLabel>(details, "m_openProgrammFolderLabel");
    m_proxySettingsLabel = widget<QLabel>(details, "m_proxySettingsLabel");
    m_openObjectBrowserLabel = widget<QLabel>(details, "m_openObjectBrowserLabel");
    m_resetBanner = widget<QLabel>(details, "m_resetBanner");
    // The list mixes QLabel and QCheckBox pointers, from which the compiler can't deduce a common
    // element type, so QWidget is named explicitly. The order of the list is the order of the rows
    // on the settings page.
    for (QWidget* item : std::initializer_list<QWidget*> { m_openDataDirLabel, m_moveDataFolderExtrasMenuLabel,
             m_checkBoxDataDirRecursive, m_secureStartCheckBox, m_versionCheckCheckBox,
             m_alternativeDownloadMethodCheckBox, m_openProgrammFolderLabel, m_proxySettingsLabel,
             m_openObjectBrowserLabel, m_resetBanner })
        verticalLayout_7->addWidget(item);
    // The links of these labels are handled by the window; they never open anything themselves.
    for (QLabel* link : { m_openDataDirLabel, m_moveDataFolderExtrasMenuLabel, m_openProgrammFolderLabel,
             m_proxySettingsLabel, m_openObjectBrowserLabel, m_resetBanner })
        link->setOpenExternalLinks(false);
    horizontalLayout_11->addWidget(technicalDetailsLayoutWidget);
    m_additionalContentToolBox->addItem(m_techDetailsPage, QString());
    verticalLayout_12->addWidget(m_additionalContentToolBox);
    m_finoraVersionInfoLabel = widget<QLabel>(m_overviewAdditionalContentPage, "m_finoraVersionInfoLabel");
    // Set explicitly, so that the text is read as HTML even when it contains no tag that the
    // automatic detection would recognise.
    m_finoraVersionInfoLabel->setTextFormat(Qt::RichText);
    m_finoraVersionInfoLabel->setAlignment(Qt::AlignCenter);
    m_finoraVersionInfoLabel->setMargin(10);
    m_finoraVersionInfoLabel->setAutoFillBackground(true);
    verticalLayout_12->addWidget(m_finoraVersionInfoLabel);
    m_taxFolderWidgetStack->addWidget(m_overviewAdditionalContentPage);
}

// Page 3: login.
void FinoraCenterClass::setupLoginPage()
{
    // Laid out as a headline above a row with two blocks: the explanation with its feature list on
    // the left, the login form on the right. The stack adopts the page in the last line as index
    // 2.
    m_loginPage = widget<QWidget>(nullptr, "m_loginPage");
    verticalLayout_14 = layout<QVBoxLayout>(m_loginPage, "verticalLayout_14");
    verticalLayout_14->setSpacing(6);
    m_headerLoginLabel = widget<QLabel>(m_loginPage, "m_headerLoginLabel");
    m_headerLoginLabel->setAlignment(Qt::AlignCenter);
    verticalLayout_14->addWidget(m_headerLoginLabel);
    m_loginPageControlsLayoutWidget = widget<QWidget>(m_loginPage, "m_loginPageControlsLayoutWidget");
    horizontalLayout_19 = layout<QHBoxLayout>(m_loginPageControlsLayoutWidget, "horizontalLayout_19");
    horizontalLayout_19->addItem(expandingHorizontal());
    m_loginDescription = widget<QWidget>(m_loginPageControlsLayoutWidget, "m_loginDescription");
    loginDescriptionLayout = layout<QVBoxLayout>(m_loginDescription, "loginDescriptionLayout");
    m_loginImage = widget<QLabel>(m_loginDescription, "m_loginImage");
    m_loginImage->setAlignment(Qt::AlignCenter);
    m_loginImage->setPixmap(QPixmap(QStringLiteral("../lz/media/images/ausrufezeichen.png")));
    loginDescriptionLayout->addWidget(m_loginImage);
    m_featuresLayoutWidget = widget<QWidget>(m_loginDescription, "m_featuresLayoutWidget");
    QPalette featuresPalette = m_featuresLayoutWidget->palette();
    featuresPalette.setColor(QPalette::Window, QColor(239, 239, 239));
    m_featuresLayoutWidget->setPalette(featuresPalette);
    verticalLayout_23 = layout<QVBoxLayout>(m_featuresLayoutWidget, "verticalLayout_23");
    verticalLayout_23->setContentsMargins(24, 24, 24, 24);
    // The frame with the grey palette holds three labels under one another: a headline, the list
    // built as an HTML table and the link to more details. Margin and indent of the list are set
    // to 0 so that the table alone determines the spacing.
    m_featuresHeaderLabel = widget<QLabel>(m_featuresLayoutWidget, "m_featuresHeaderLabel");
    m_loginFeaturelistLabel = widget<QLabel>(m_featuresLayoutWidget, "m_loginFeaturelistLabel");
    m_loginFeaturelistLabel->setTextFormat(Qt::RichText);
    m_loginFeaturelistLabel->setWordWrap(true);
    m_loginFeaturelistLabel->setMargin(0);
    m_loginFeaturelistLabel->setIndent(0);
    label = widget<QLabel>(m_featuresLayoutWidget, "label");
    label->setMargin(0);
    label->setIndent(20);
    // A click on the link emits linkActivated and nothing is opened. Its target has a scheme of
    // its own, which a browser couldn't handle.
    label->setOpenExternalLinks(false);
    verticalLayout_23->addWidget(m_featuresHeaderLabel);
    verticalLayout_23->addWidget(m_loginFeaturelistLabel);
    verticalLayout_23->addWidget(label);
    loginDescriptionLayout->addWidget(m_featuresLayoutWidget);
    loginDescriptionLayout->addItem(expandingVertical());
    horizontalLayout_19->addWidget(m_loginDescription);
    horizontalLayout_19->addItem(expandingHorizontal());
    m_loginControlsLayoutWidget = widget<QWidget>(m_loginPageControlsLayoutWidget, "m_loginControlsLayoutWidget");
    verticalLayout_13 = layout<QVBoxLayout>(m_loginControlsLayoutWidget, "verticalLayout_13");
    m_userNameLabel = widget<QLabel>(m_loginControlsLayoutWidget, "m_userNameLabel");
    m_userNameLineEdit = widget<QLineEdit>(m_loginControlsLayoutWidget, "m_userNameLineEdit");
    m_userNameLineEdit->setMinimumHeight(48);
    m_passwordLabel = widget<QLabel>(m_loginControlsLayoutWidget, "m_passwordLabel");
    m_passwordLineEdit = widget<QLineEdit>(m_loginControlsLayoutWidget, "m_passwordLineEdit");
    m_passwordLineEdit->setMinimumHeight(48);
    // Masks only what is displayed; text() of the field still returns the password in clear.
    m_passwordLineEdit->setEchoMode(QLineEdit::Password);
    // The only placeholder is the padding, which differs between the two fields. The rule for
    // invalid content depends on the dynamic property contentIsValid: while it isn't set the rule
    // doesn't match, and after it is changed the style has to be polished again before the red
    // border appears or goes. It stands after the focus rule with equal weight, so an invalid
    // field stays red while the user is typing in it.
    const QString lineEditStyle
        = QStringLiteral("QLineEdit{ background: white; border-radius: 4px; border: 1px solid #7390A3; %1 }"
                         "QLineEdit:focus{ border: 1px solid #084C61; }"
                         "QLineEdit[contentIsValid=\"false\"]{ border: 1px solid red; border-radius: 3px; }");
    m_userNameLineEdit->setStyleSheet(lineEditStyle.arg(QStringLiteral("padding: 5px;")));
    m_passwordLineEdit->setStyleSheet(lineEditStyle.arg(QStringLiteral("padding-left: 10px;")));
    m_checkLoginPushButton = widget<QPushButton>(m_loginControlsLayoutWidget, "m_checkLoginPushButton");
    m_checkLoginPushButton->setMinimumHeight(48);
    m_checkLoginPushButton->setStyleSheet(QStringLiteral("QPushButton{ background: #084C61; color: white; }"
                                                         "QPushButton:pressed{ border: 1px solid white; }"));
    // Neither of the two link labels enables external links, so as with QLabel's default a click
    // only emits linkActivated and the receiver decides what to open.
    m_forgotPasswordLabel = widget<QLabel>(m_loginControlsLayoutWidget, "m_forgotPasswordLabel");
    m_registerAcountLabel = widget<QLabel>(m_loginControlsLayoutWidget, "m_registerAcountLabel");
    // The type of the list is named for the same reason as on the settings page: labels, line
    // edits and a button have no type the compiler would deduce. The order in the list runs from
    // top to bottom and, for lack of an explicit one, is also close to the order in which the
    // fields were created for the tab key.
    for (QWidget* item : std::initializer_list<QWidget*> { m_userNameLabel, m_userNameLineEdit, m_passwordLabel,
             m_passwordLineEdit, m_checkLoginPushButton, m_forgotPasswordLabel, m_registerAcountLabel })
        verticalLayout_13->addWidget(item);
    verticalLayout_13->addItem(expandingVertical());
    horizontalLayout_19->addWidget(m_loginControlsLayoutWidget);
    horizontalLayout_19->addItem(expandingHorizontal());
    // Items 0 and 4 are the outer spacers; 1 is the description, 2 the gap and 3 the form. The
    // outer two share the spare width equally, so both blocks stay centred and the gap between
    // them doesn't widen with the window.
    horizontalLayout_19->setStretch(0, 1);
    horizontalLayout_19->setStretch(4, 1);
    verticalLayout_14->addWidget(m_loginPageControlsLayoutWidget);
    m_taxFolderWidgetStack->addWidget(m_loginPage);
}

// Overwrites the texts unconditionally. A second call, for instance after a change of language,
// also resets those that are filled in at run time, such as the data path, the banner text and the
// two versions, so the caller has to set these again afterwards.
void FinoraCenterClass::retranslateUi(QMainWindow* window)
{
    window->setWindowTitle(tr("FinoraCenter"));
    retranslateHeader();
    retranslateBanner();
    retranslateTaxCasePage();
    retranslateMenuPage();
    retranslateLoginPage();
}

// The version text is a fixed placeholder and isn't read from the program; the label shows it
// until another text is set.
void FinoraCenterClass::retranslateHeader()
{
    m_productTypeLabel->setText(tr("Velmora"));
    m_versionNumberLabel->setText(tr("Version 26.x"));
    m_showLoginPageButton->setText(tr("Anmelden | Registrieren"));
    m_menuButton->setText(tr("Men\u00fc"));
}

// Puts a placeholder into the label that otherwise holds the banner's text. If a banner is on
// display, its content has to be written again after this.
void FinoraCenterClass::retranslateBanner()
{
    m_bannerContent->setText(tr("Banner"));
}

void FinoraCenterClass::retranslateTaxCasePage()
{
    m_buttonStorageRecent->setText(tr("Zuletzt verwendet"));
    m_buttonStorageDirectory->setText(tr("Verzeichnis"));
    // A placeholder as well, until the real folder is known.
    m_currentDataPathLabel->setText(tr("<PFAD>"));
    m_selectDataFolderPushButton->setText(tr("..."));
    m_dataDirGroupBox->setTitle(QString());
    m_switchViewGroupBox->setTitle(tr("Ansicht"));
    m_buttonResetFilter->setText(tr("Filter zur\u00fccksetzen"));
    // The umlauts are written as escapes to keep the source in plain ASCII. Such an escape takes
    // exactly four hexadecimal digits, so the b that follows here isn't swallowed although it is a
    // hexadecimal digit too. tr reads its text as UTF-8, so the compiler has to store these
    // literals in that encoding.
    m_buttonDetails->setText(tr("Detaillierte \u00dcbersicht"));
    m_nameLabel->setText(tr("Dateiname"));
    m_fileTypeLabel->setText(tr("Programmmodul"));
    m_lastModifiedDateLabel->setText(tr("Ge\u00e4ndert"));
    m_sendStateLabel->setText(tr("Elster"));
    m_taxFileCommentLabel->setText(tr("Kommentar"));
    m_taxFileCommentLabel->setToolTip(tr("Kommentar zum Steuerfall erfassen Sie \u00fcber z.B.\nden Dialog "
                                         "Zusatzangaben zur Steuererkl\u00e4rung \noder die allgemeinen Angaben"));
    // The search bar is a part of this page, so its texts are set from here and not from
    // retranslateUi.
    retranslateSearchBar();
}

void FinoraCenterClass::retranslateSearchBar()
{
    m_searchTaxFilesGroupBox->setTitle(tr("Suchen"));
    m_searchTaxFilesGroupBox->setWhatsThis(
        tr("Das neue Suchfeld: Durchsucht die Bereiche \nDateiname, Programmmodul, Elster und Kommentar."));
    m_filterGroupBox->setTitle(tr("Filtern"));
    // Changes the entry that setupSearchBar has added empty. Further entries behind index 0 are
    // left alone, so they keep the language they were added in.
    m_filterTaxFilesComboBox->setItemText(0, tr("Alles anzeigen"));
    m_filterTaxFilesComboBox->setWhatsThis(
        tr("Mit dieser Combobox \u00e4ndern Sie die Reihenfolge der Steuerf\u00e4lle."));
    m_sortGroupBox->setTitle(tr("Sortieren"));
    m_sortTaxFilesComboBox->setItemText(0, tr("Neueste zuerst"));
    m_sortTaxFilesComboBox->setItemText(1, tr("A-Z"));
    m_sortTaxFilesComboBox->setItemText(2, tr("Z-A"));
    m_sortTaxFilesComboBox->setWhatsThis(
        tr("Mit dieser Combobox \u00e4ndern Sie die Reihenfolge der Steuerf\u00e4lle."));
}

void FinoraCenterClass::retranslateMenuPage()
{
    m_titleLabel->setText(tr("Men\u00fc"));
    // Indices follow the order of the addItem calls in setupMenuPage. The doubled ampersand in the
    // second title shows as a single one; alone it would mark the next character as a keyboard
    // shortcut.
    m_additionalContentToolBox->setItemText(0, tr("Zusatzfunktionen"));
    m_additionalContentToolBox->setItemText(1, tr("Kundenservice && Support"));
    m_additionalContentToolBox->setItemText(2, tr("Einstellungen"));
    m_openBelegManagerButton->setText(tr("Beleg-Manager"));
    m_BruttoNettoGehaltsrechnerButton->setText(tr("Brutto-Netto-\nGehaltsrechner"));
    m_steuerklassenRechnerButton->setText(tr("Steuerklassen-\nRechner"));
    m_openSteuerBeraterButton->setText(tr("Kenntor"));
    m_lohnsteuerButton->setText(tr("Lohnsteuer -\nSonstige Bez\u00fcge"));
    m_openSupportPageButton->setText(tr("Kundenservice"));
    m_openSkyhopButton->setText(tr("Online-Update"));
    m_openTeamViewerButton->setText(tr("TeamViewer\nQuickSupport"));
    // The link targets are internal commands, not pages. Three of them share a scheme and differ
    // only in the part behind the slashes, so a receiver has to compare the whole text.
    // linkActivated delivers it exactly as written here, whereas QUrl would turn that part into
    // lower case because it counts as the host.
    m_openDataDirLabel->setText(linkLabelText("odf://openDataFolder", tr("Datenverzeichnis \u00f6ffnen")));
    m_moveDataFolderExtrasMenuLabel->setText(
        linkLabelText("cdf://changeDataFolder", tr("Datenverzeichnis \u00e4ndern")));
    m_checkBoxDataDirRecursive->setText(tr("Bei Verzeichnis auch den Inhalt der Unterverzeichnisse anzeigen"));
    m_secureStartCheckBox->setText(tr("Abgesicherter Modus"));
    m_versionCheckCheckBox->setText(tr("Versionspr\u00fcfung beim Aufruf des Finora-Centers"));
    m_alternativeDownloadMethodCheckBox->setText(
        tr("Alternativen Download-Modus benutzen (zu empfehlen bei Problemen mit dem Online-Update)"));
    m_openProgrammFolderLabel->setText(linkLabelText("opf://openProgramFolder", tr("Programmordner \u00f6ffnen")));
    m_proxySettingsLabel->setText(linkLabelText("ops://openProxySettings", tr("Proxy-Einstellungen")));
    m_openObjectBrowserLabel->setText(linkLabelText("ops://openObjectBrowser", tr("ObjectBrowser anzeigen")));
    m_resetBanner->setText(linkLabelText("ops://resetBanner", tr("Alle Banner wieder aktivieren")));
    // The window fills in the two versions.
    m_finoraVersionInfoLabel->setText(tr("VLM Version %1 | Finora-Center Build %2") + QStringLiteral(" | ")
        + tr("Ein Programm der Velmora-Redaktion"));
}

void FinoraCenterClass::retranslateLoginPage()
{
    m_headerLoginLabel->setText(tr("Anmelden am Kundenkonto"));
    m_featuresHeaderLabel->setText(tr("Das Wichtigste zur Anmeldung am Kundenkonto"));
    // Fetched once and used for all links of the page, so they lead to the same site. It ends
    // without a slash, and the link texts below add their own before the path.
    const QString host = webSiteHost();
    // A template for one table row with a bullet. arg returns a new string and leaves this one
    // unchanged, so the same row serves three times. In the third row the inner arg fills in host
    // and link text first, and the finished HTML then goes into the row as one value.
    const QString row = QStringLiteral("<tr><td style=\"font-size:25pt\">\u2022</td><td>%1</td></tr>");
    m_loginFeaturelistLabel->setText(QStringLiteral("<html><table border=\"0\" cellspacing=\"2\" cellpadding=\"0\">")
        + row.arg(tr("Die Velmora funktioniert grunds\u00e4tzlich auch ohne ein Kundenkonto."))
        + row.arg(tr("Durch die Anmeldung am Kundenkonto erlangt niemand Zugriff auf Ihre Steuerdaten."))
        + row.arg(tr("Wir sch\u00fctzen Ihr Kundenkonto gem\u00e4\u00df der ")
            + QStringLiteral(
                "<a href=\"%1/datenschutz\"><span style=\"text-decoration: underline; color:#0000ff;\">%2</span></a>")
                  .arg(host, tr("europ\u00e4ischen Datenschutzgrundverordnung (DSGVO)")))
        + QStringLiteral("</table></html>"));
    // The link is part of the translated text, so a translation has to keep its target unchanged,
    // or a click will no longer be recognised.
    label->setText(tr("<a href=\"md://moreDetails\">Mehr erfahren</a>"));
    m_userNameLabel->setText(tr("Benutzername"));
    m_passwordLabel->setText(tr("Passwort"));
    m_checkLoginPushButton->setText(tr("Anmelden"));
    m_forgotPasswordLabel->setText(
        QStringLiteral("<a href=\"%1/login/passwort\">%2</a>").arg(host, tr("Benutzername oder Passwort vergessen?")));
    m_registerAcountLabel->setText(tr("Noch kein Kundenkonto?  ")
        + QStringLiteral("<a href=\"%1/registrierung\">%2</a>").arg(host, tr("Jetzt registrieren")));
    m_userNameLineEdit->setPlaceholderText(QString());
}
