/*
 * Shows the receipt count and turns typing in the search field into a delayed search signal. An
 * edit starts m_searchTimer, and slot_search, reached by the timer or by a click on the field's
 * icon, emits searchFilterTriggered. A term reported back through slot_filterSearchTermChanged
 * sets m_searchActive and swaps the icon, so that the same click then clears the search. Home,
 * help and settings clicks are passed on as signals.
 */
#include "bmmainwindowinfobar.h"

#include "belegmanager.h"
#include "bmstyle.h"
#include "hoverbutton.h"
#include "pixmapmanager.h"
#include "stylesheetmanager.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Gives an empty icon when there is no pixmap manager, so the search action still works without a
// picture.
QIcon unscaledIcon(const QString& name)
{
    PixmapManager* pixmaps = PixmapManager::instance(1);
    return pixmaps ? QIcon(*pixmaps->pixmap(name, false)) : QIcon();
}

} // namespace

BMMainWindowInfobar::BMMainWindowInfobar(QWidget* parent)
    : QWidget(parent)
{
    // Has to run first, as the calls below use the widgets it creates.
    setupUi();
    BMStyle::styleButton(m_home, BMStyle::ButtonTransparent, QStringLiteral("infobar_home"));
    BMStyle::styleButton(m_help, BMStyle::ButtonTransparent, QStringLiteral("infobar_help"));
    BMStyle::styleButton(m_settings, BMStyle::ButtonTransparent, QStringLiteral("infobar_settings"));
    connect(m_home, &QAbstractButton::clicked, this, &BMMainWindowInfobar::showStartscreen);
    connect(m_help, &QAbstractButton::clicked, this, &BMMainWindowInfobar::help);
    connect(m_settings, &QAbstractButton::clicked, this, &BMMainWindowInfobar::settings);
    m_searchAction = m_search->addAction(unscaledIcon(QStringLiteral("infobar_search")), QLineEdit::TrailingPosition);
    connect(m_searchAction, &QAction::triggered, this, &BMMainWindowInfobar::slot_search);
    // textEdited reports edits by the user; setText() and clear() don't send it and so can't start
    // another delayed search.
    connect(m_search, &QLineEdit::textEdited, this, &BMMainWindowInfobar::slot_searchTermEdited);
    setSearchDelay(500);
    connect(&m_searchTimer, &QTimer::timeout, this, &BMMainWindowInfobar::slot_search);
    setDocumentCount(0, 0);
}

BMMainWindowInfobar::~BMMainWindowInfobar() = default;

void BMMainWindowInfobar::setupUi()
{
    setObjectName(QStringLiteral("mainWindowInfobar"));
    setWindowTitle(QStringLiteral("Form"));
    resize(892, 35);
    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame_container"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    outer->addWidget(frame);
    auto* container = new QHBoxLayout(frame);
    container->setObjectName(QStringLiteral("hLayout_container"));
    container->setSpacing(0);
    container->setContentsMargins(10, 0, 10, 0);
    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(0);
    container->addLayout(row);
    m_home = new HoverButton(frame);
    m_home->setObjectName(QStringLiteral("pushButton_home"));
    row->addWidget(m_home);
    m_info1 = new QLabel(frame);
    m_info1->setObjectName(QStringLiteral("label_infoText1"));
    m_info2 = new QLabel(frame);
    m_info2->setObjectName(QStringLiteral("label_infoText2"));
    m_info3 = new QLabel(frame);
    m_info3->setObjectName(QStringLiteral("label_infoText3"));
    row->addWidget(m_info1);
    row->addWidget(m_info2);
    row->addWidget(m_info3);
    // Takes the spare width, pushing the search field, help and settings to the right.
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_search = new QLineEdit(frame);
    m_search->setObjectName(QStringLiteral("lineEdit_suche"));
    m_search->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_search->setMinimumWidth(160);
    // The field takes focus by mouse click and is passed over by the Tab key.
    m_search->setFocusPolicy(Qt::ClickFocus);
    m_search->setClearButtonEnabled(false);
    m_search->setPlaceholderText(QStringLiteral("Suchbegriff eingeben"));
    row->addWidget(m_search);
    row->addItem(new QSpacerItem(8, 8, QSizePolicy::Fixed, QSizePolicy::Fixed));
    m_help = new HoverButton(frame);
    m_help->setObjectName(QStringLiteral("pushButton_help"));
    row->addWidget(m_help);
    row->addItem(new QSpacerItem(8, 8, QSizePolicy::Fixed, QSizePolicy::Fixed));
    m_settings = new HoverButton(frame);
    m_settings->setObjectName(QStringLiteral("pushButton_settings"));
    row->addWidget(m_settings);
}

void BMMainWindowInfobar::setBelegManager(BelegManager* manager)
{
    m_belegManager = manager;
    connect(manager, &BelegManager::referenceLinkTargetChanged, this, &BMMainWindowInfobar::referenceLinkTargetChanged);
    referenceLinkTargetChanged();
}

void BMMainWindowInfobar::loadStyleSheet()
{
    m_info1->setFont(BMStyle::font(0));
    m_info2->setFont(BMStyle::font(1));
    m_info3->setFont(BMStyle::font(0));
    setStyleSheet(StylesheetManager::instance()->stylesheet(QStringLiteral("BMMainWindowInfobar.css")));
}

void BMMainWindowInfobar::setSearchDelay(int milliseconds)
{
    m_searchTimer.setSingleShot(true);
    m_searchTimer.setInterval(milliseconds);
}

// Splits one line over three labels so that its parts can differ in font. With 3 selected of 12
// they end in "(3", " von " and "12)"; with none selected the first label alone shows "(12)".
void BMMainWindowInfobar::setDocumentCount(int selected, int total)
{
    if (selected != 0) {
        m_info1->setText(QStringLiteral(" | MEINE BELEGE  (%1").arg(selected));
        m_info2->setText(QStringLiteral(" von "));
        m_info3->setText(QStringLiteral("%1)").arg(total));
    } else {
        m_info1->setText(QStringLiteral(" | MEINE BELEGE  (%1)").arg(total));
        m_info2->clear();
        m_info3->clear();
    }
}

void BMMainWindowInfobar::referenceLinkTargetChanged()
{
    // Disabling the bar also disables its child widgets, so a reference state of 0 blocks the
    // search field and the buttons together.
    if (m_belegManager)
        setEnabled(m_belegManager->referenceState() != 0);
}

// Changes icon and object name together and leaves m_searchActive to the caller.
void BMMainWindowInfobar::showSearchIcon(bool cancel)
{
    m_searchAction->setIcon(
        unscaledIcon(cancel ? QStringLiteral("infobar_cancel_search") : QStringLiteral("infobar_search")));
    m_searchAction->setObjectName(cancel ? QStringLiteral("infobar_cancel_search") : QStringLiteral("infobar_search"));
}

void BMMainWindowInfobar::slot_filterSearchTermChanged(const QString& searchTerm)
{
    m_searchActive = !searchTerm.isEmpty();
    m_search->setText(searchTerm);
    showSearchIcon(m_searchActive);
}

void BMMainWindowInfobar::slot_search()
{
    // A click can come before the delay is over; without the stop the timer would then trigger a
    // second search.
    m_searchTimer.stop();
    // With a filter active the call means cancel: the field is emptied first, so the emitted term
    // is empty. Once "abc" has been reported as active, a click clears it and emits "".
    if (m_searchActive) {
        m_search->clear();
        m_searchActive = false;
    }
    Q_EMIT searchFilterTriggered(m_search->text());
}

void BMMainWindowInfobar::slot_searchTermEdited(const QString& /*searchTerm*/)
{
    // Has to be false when the timer fires, or slot_search would take the new text for an active
    // filter and clear it.
    m_searchActive = false;
    showSearchIcon(false);
    // start() restarts a running timer: with a delay of 500 ms, edits at 0 and 300 ms give one
    // search at 800 ms.
    m_searchTimer.start();
}
