/*
 * Builds a row or column of buttons from a list of modes and turns every choice into one signal.
 * The constructor installs an empty layout; setModes clears and refills it, with ownButtonCount
 * deciding how many modes get a button and where the overflow menu starts. Mode buttons reach
 * onButtonClicked directly, menu entries through the event loop. The takeover menu is built by the
 * same addMenuButton, from keys that withConvertPrefix has changed beforehand.
 */
#include "addnewtaxfilewidget.h"

#include "addtaxfilebutton.h"
#include "hoverbutton.h"
#include "metricmanager.h"
#include "pixmapmanager.h"
#include "popupmenumover.h"
#include "stylesheetmanager.h"

#include <QBoxLayout>
#include <QMenu>
#include <QMetaObject>

#include <algorithm>

namespace {

// Spaces in the text stand in for horizontal padding, which the mode button style sheet does not
// set. Mode buttons get them on both sides, menu buttons in front.
const QString& buttonTextPadding()
{
    static const QString padding = QStringLiteral("    ");
    return padding;
}

// The medium face is a weight of the family "Fira Sans"; no family is named "Fira Sans Medium", and a
// style sheet naming one gets a fallback font unlike that of the other buttons.
const QString& modeButtonStyleSheet()
{
    static const QString sheet = QStringLiteral(
        "QPushButton{ height:40px; background: white;font-family: \"Fira Sans\";font-weight: 500;font-size: "
        "16px;color: black;text-align: center;line-height: 18px;border: 1px solid transparent;}QPushButton:hover{"
        "background: "
        "@qivColor('PrimaryButton-bkg-h');color: white;border-radius: 4px;}QPushButton:pressed{ background: "
        "@qivColor('PrimaryButton-bkg-a'); }");
    return sheet;
}

// The @qivColor entries are not Qt style sheet syntax, so the text has to pass through
// processStylesheet before setStyleSheet.
const QString& modeMenuStyleSheet()
{
    static const QString sheet = QStringLiteral(
        "QMenu {background-color: @qivColor('SC_PopupMenu-bkg');color: @qivColor('SecondaryButton-txt');border: 1px "
        "solid @qivColor('SecondaryButton-txt');}QMenu::item { padding-left: 20px;padding-top: 12px;padding-right: "
        "20px;padding-bottom: 12px; }QMenu::item:selected {color: @qivColor('SecondaryButton-txt-h');"
        "background-color: @qivColor('SecondaryButton-bkg-h');}");
    return sheet;
}

} // namespace

// Goes in front of the mode key, so that one signal with one string can carry both kinds of
// choice.
const QString AddNewTaxFileWidget::ConvertModePrefix = QStringLiteral("convert:");

AddNewTaxFileWidget::AddNewTaxFileWidget(int orientation, bool showDataTakeover, QWidget* parent)
    : QWidget(parent)
    , m_orientation(orientation)
    , m_showDataTakeover(showDataTakeover)
{
    setupLayout();
}

void AddNewTaxFileWidget::setupLayout()
{
    MetricManager* metrics = MetricManager::instance();
    if (m_orientation == 1) {
        m_layout = new QVBoxLayout(this);
    } else {
        m_layout = new QHBoxLayout(this);
        setMinimumSize(metrics->scale(240), metrics->scale(40));
    }
    m_layout->setContentsMargins(0, metrics->scale(4), 0, metrics->scale(4));
    StylesheetManager::instance()->appendMode(0);
}

// When the modes exceed maxButtons, one slot is given up for the overflow menu; the takeover menu
// costs another. With 6 modes, a maximum of 4 and takeover, 4 - 1 - 1 leaves 2 buttons, and the
// other 4 modes go to the menu. One mode with takeover gives 0. The lower bound of 0 matters
// because setModes uses the result as a start index.
int AddNewTaxFileWidget::ownButtonCount(int modeCount, int maxButtons, bool showDataTakeover)
{
    const int buttonSlots = modeCount <= maxButtons ? modeCount : maxButtons - 1;
    return std::max(0, showDataTakeover ? buttonSlots - 1 : buttonSlots);
}

// Works on a copy because setModes still needs the plain keys for the mode buttons and the
// overflow menu. The key "est" becomes "convert:est"; name and description stay as they are.
QList<ModeInfo> AddNewTaxFileWidget::withConvertPrefix(const QList<ModeInfo>& modes)
{
    QList<ModeInfo> result = modes;
    for (ModeInfo& modeInfo : result)
        modeInfo.mode.prepend(ConvertModePrefix);
    return result;
}

// The html tags make Qt treat the tooltip as rich text, which wraps long descriptions instead of
// showing them on one line. A description may therefore contain markup.
QString AddNewTaxFileWidget::htmlToolTip(const QString& text)
{
    return QStringLiteral("<html>") + text + QStringLiteral("</html>");
}

void AddNewTaxFileWidget::setModes(const QList<ModeInfo>& modes)
{
    // Deleting a layout item does not delete its widget, so the button has to go separately or it
    // would stay behind as a child of the bar. For spacers widget() is null, which delete accepts.
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }

    MetricManager* metrics = MetricManager::instance();
    setMinimumHeight(metrics->scale(40));
    setMinimumWidth(metrics->scale(240));
    if (modes.isEmpty())
        return;

    if (m_showDataTakeover) {
        addMenuButton(buttonTextPadding() + QStringLiteral("Datenübernahme in..."),
            QStringLiteral("secondary-chevron-right"), withConvertPrefix(modes), 0, 1);
    }

    const int modeCount = static_cast<int>(modes.size());
    // With takeover on, this is always below modeCount, so the overflow menu appears even for a
    // single mode.
    const int ownButtons = ownButtonCount(modeCount, m_maxButtons, m_showDataTakeover);
    // Processed once here and handed to each mode button, rather than once per button.
    const QString styleSheet = StylesheetManager::instance()->processStylesheet(modeButtonStyleSheet());
    for (int index = 0; index < ownButtons; ++index) {
        if (index > 0)
            addSpacer();
        addModeButton(modes.at(index), styleSheet);
    }

    if (ownButtons < modeCount) {
        addSpacer();
        // "Weitere..." makes sense only next to mode buttons; with none, the menu is the sole way
        // to create a new file and is named accordingly.
        const QString text = ownButtons > 0 ? QStringLiteral("Weitere...") : QStringLiteral("Neu anlegen...");
        addMenuButton(buttonTextPadding() + text, QStringLiteral("primary-chevron-down"), modes, ownButtons, 2);
    }
}

void AddNewTaxFileWidget::addModeButton(const ModeInfo& modeInfo, const QString& styleSheet)
{
    MetricManager* metrics = MetricManager::instance();
    auto* button = new AddTaxFileButton(modeInfo.name, modeInfo.mode, this);
    connect(button, &AddTaxFileButton::buttonClicked, this, &AddNewTaxFileWidget::onButtonClicked);
    button->setStyleSheet(styleSheet);
    button->setText(buttonTextPadding() + modeInfo.name + buttonTextPadding());
    button->setMinimumHeight(metrics->scale(40));
    button->setMinimumWidth(metrics->scale(40));
    button->setToolTip(htmlToolTip(modeInfo.description));
    if (m_orientation != 1)
        button->setContentsMargins(10, 0, 10, 0);
    m_layout->addWidget(button);
}

// In a column the gap is at least 5 high and may grow, so spare height spreads the buttons apart.
// In a row it keeps a fixed, scaled width.
void AddNewTaxFileWidget::addSpacer()
{
    if (m_orientation == 1)
        m_layout->addSpacerItem(new QSpacerItem(5, 5, QSizePolicy::Fixed, QSizePolicy::MinimumExpanding));
    else
        m_layout->addSpacerItem(
            new QSpacerItem(MetricManager::instance()->scale(5), 5, QSizePolicy::Fixed, QSizePolicy::Fixed));
}

// Lists the modes from startIndex on: 0 for the takeover menu, the count of own buttons for the
// overflow menu, so no mode appears both there and as a button.
void AddNewTaxFileWidget::addMenuButton(
    const QString& text, const QString& iconName, const QList<ModeInfo>& modes, int startIndex, int type)
{
    MetricManager* metrics = MetricManager::instance();
    auto* button = new HoverButton(this);
    button->setShowMenuIndicator(false);
    button->setType(type);
    button->setText(text);
    button->setSecondIcon(PixmapManager::createInstance(0)->icon(iconName, true), true);
    const QSize iconSize = metrics->semanticSize(QStringLiteral("Icon_S"), true);
    // Without a valid metric the button keeps its own icon size.
    if (iconSize.isValid())
        button->setIconSize(iconSize);
    button->setBorderWidth(metrics->scale(2));
    button->setMinimumHeight(metrics->scale(40));
    m_layout->addWidget(button);

    // The button is the parent, so the delete in setModes takes the menu and its actions along.
    auto* menu = new QMenu(button);
    // QMenu does not show the tooltips of its actions by default; without this the descriptions
    // would stay hidden.
    menu->setToolTipsVisible(true);
    menu->installEventFilter(new PopupMenuMover(menu));
    menu->setStyleSheet(StylesheetManager::instance()->processStylesheet(modeMenuStyleSheet()));
    for (int index = std::max(0, startIndex); index < modes.size(); ++index) {
        const ModeInfo& modeInfo = modes.at(index);
        QAction* action = menu->addAction(modeInfo.name);
        action->setToolTip(htmlToolTip(modeInfo.description));
        // Captured by value: the reference points into the caller's list, which for the takeover
        // menu is a temporary gone long before the user clicks.
        const QString mode = modeInfo.mode;
        // Queued, so that the choice goes out after the menu has closed.
        connect(action, &QAction::triggered, this, [this, mode] {
            // The slot is looked up by name at run time. Renaming it or changing its parameter
            // still compiles, but menu choices would then no longer arrive.
            QMetaObject::invokeMethod(this, "onButtonClicked", Qt::QueuedConnection, Q_ARG(QString, mode));
        });
    }
    button->setMenu(menu);
}

void AddNewTaxFileWidget::onButtonClicked(const QString& mode)
{
    emit buttonClicked(mode);
}
