/*
 * Draws the application's widgets by taking over selected style elements and leaving the rest to
 * Fusion through QProxyStyle. Constructing the style caches the scaled radii and registers the
 * control style sheets, while the static setApplicationFonts separately fills a process-wide font
 * list that font() reads by index. That list has to stand before dialogs are polished or chip
 * buttons are made, because both ask for font 7 and would get a default font. At paint time the
 * draw overrides pick out an element and pass the larger ones to private methods, which take
 * colours from the scheme or the palette. Those methods ask this class's own subControlRect and
 * pixelMetric for geometry, so a change there also moves what is painted.
 */
#include "stylevlm.h"

#include "applicationcolorscheme.h"
#include "cconfiguration.h"
#include "customframedialog.h"
#include "hoverbutton.h"
#include "linkbutton.h"
#include "metricmanager.h"
#include "paintfunctions.h"
#include "pixmapmanager.h"
#include "stylesheetmanager.h"
#include "titlewidget.h"

#include <QApplication>
#include <QComboBox>
#include <QList>
#include <QMainWindow>
#include <QPainter>
#include <QPolygonF>
#include <QPushButton>
#include <QStyleOption>
#include <QTabBar>
#include <QTreeView>

namespace {

QString fontsSection()
{
    return QStringLiteral("Fonts");
}

// The list is created on first use and shared by the static font methods, so fonts can be asked
// for without a style object. Its order is a contract: setApplicationFonts fills it and callers
// use fixed indexes.
QList<QFont>& fontList()
{
    static QList<QFont> fonts;
    return fonts;
}

void releaseFonts()
{
    // The fonts go before the application object takes the font engines with it.
    fontList().clear();
}

// The colour is looked up at each call and not kept, so the next paint uses whatever the scheme
// then returns.
QColor namedColor(const QString& name)
{
    return ApplicationColorScheme::instance()->color(name);
}

// Builds one sheet for a control type from a template written for QLineEdit. The radius goes into
// the base rule only; the state rules do not mention it, so it stays in force for them through the
// cascade. An empty radius gives square corners.
QString controlRules(const QString& control, const QString& radius)
{
    // The state rules have equal specificity, so a later one wins when several match: a field that
    // is both read-only and disabled takes the disabled colours. The @qivColor marks are left in
    // the text as they are.
    QString rules = QStringLiteral(
        "QLineEdit { color: @qivColor('Control-txt'); background: @qivColor('Control-bkg'); padding: 2px 4px; "
        "%1border: 1px solid @qivColor('Control-frm'); }"
        "QLineEdit:focus { color: @qivColor('Control-txt-a'); background: @qivColor('Control-bkg-a'); "
        "border: 1px solid @qivColor('Control-frm-a'); }"
        "QLineEdit:read-only { color: @qivColor('Control-txt-r'); background: @qivColor('Control-bkg-r'); "
        "border: 1px solid @qivColor('Control-frm-r'); }"
        "QLineEdit:disabled { color: @qivColor('Control-txt-d'); background: @qivColor('Control-bkg-d'); "
        "border: 1px solid @qivColor('Control-frm-d'); }");
    // The selector is swapped before the radius is filled in, so the replacement touches only the
    // template. With "QComboBox", "QLineEdit:focus" becomes "QComboBox:focus".
    rules.replace(QStringLiteral("QLineEdit"), control);
    return rules.arg(radius);
}

// Compares the exact class name from the meta object, so a subclass with its own Q_OBJECT no
// longer matches. This needs no header of the class, but renaming a class silently ends its
// special treatment. The widget must not be null.
bool hasClassName(const QWidget* widget, const char* name)
{
    return qstrcmp(widget->metaObject()->className(), name) == 0;
}

// False for a null widget and also when the dynamic property was never set, since an invalid
// variant converts to false.
bool styledBackground(const QWidget* widget)
{
    return widget && widget->property("StyledBackground").toBool();
}

} // namespace

StyleVLM::StyleVLM()
    : QProxyStyle(QStringLiteral("Fusion"))
{
    reloadRadii();
    registerStylesheets();
    // Only the radii are cached and need this refresh; pixelMetric and sizeFromContents ask the
    // metric manager again on each call. Passing this as context ends the connection when the
    // style is destroyed.
    connect(MetricManager::instance(), &MetricManager::scaleChanged, this, [this] { reloadRadii(); });
}

StyleVLM::~StyleVLM() = default;

void StyleVLM::reloadRadii()
{
    const MetricManager* metrics = MetricManager::instance();
    m_radiusGroupBox = metrics->semanticWidth(QStringLiteral("RadiusGroupBox"), true);
    m_radiusButton = metrics->semanticWidth(QStringLiteral("RadiusButton"), true);
}

// Registers the sheets by name. The variants ending in "Table" differ from their counterparts only
// in the empty radius, which leaves their corners square.
void StyleVLM::registerStylesheets()
{
    StylesheetManager* manager = StylesheetManager::instance();
    const QString radius = QStringLiteral("border-radius: 4px; ");

    manager->registerStylesheet(
        QStringLiteral("VLMQLineEdit"), controlRules(QStringLiteral("QLineEdit"), radius), true);
    manager->registerStylesheet(
        QStringLiteral("VLMQLineEditTable"), controlRules(QStringLiteral("QLineEdit"), QString()), true);

    // This part is appended after controlRules has run, so neither the selector replacement nor
    // arg() touches it.
    const QString dropDown = QStringLiteral(
        "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: top right; width: 24px; border: 0px; }"
        "QComboBox::down-arrow{image: @qivPixmapAndSize('chevron-down');}");
    manager->registerStylesheet(
        QStringLiteral("VLMQComboBox"), controlRules(QStringLiteral("QComboBox"), radius) + dropDown, true);
    manager->registerStylesheet(
        QStringLiteral("VLMQComboBoxTable"), controlRules(QStringLiteral("QComboBox"), QString()) + dropDown, true);

    // The track is fully transparent, with alpha first in #00000000, and the line and page parts
    // are hidden, which leaves the rounded slider. A radius of 4px on a width of 8px makes its
    // ends half circles.
    manager->registerStylesheet(QStringLiteral("VLMQScrollBar"),
        QStringLiteral("QScrollBar:vertical { background-color: #00000000; width: 8px; border: 0px; }"
                       "QScrollBar::handle:vertical { background-color: @qivColor('ScrollBarSlider'); min-width: 8px; "
                       "border-radius: 4px; }"
                       "QScrollBar:horizontal { background-color: #00000000; height: 8px; border: 0px; }"
                       "QScrollBar::handle:horizontal { background-color: @qivColor('ScrollBarSlider'); "
                       "min-height: 8px; border-radius: 4px; }"
                       "QScrollBar::sub-line, QScrollBar::add-line, QScrollBar::up-arrow, QScrollBar::down-arrow, "
                       "QScrollBar::add-page, QScrollBar::sub-page { display: none; background: none; border: 0px; }"
                       "QAbstractScrollArea::corner { background: #00000000; border: none; }"),
        true);
}

// Fonts.

void StyleVLM::setApplicationFonts()
{
    // The sizes are unscaled pixels; createFont applies the scale. The last argument is the
    // fallback for a missing setting.
    cConfiguration& configuration = cConfiguration::instance();
    const int heading1 = int(configuration.getLong(fontsSection(), QStringLiteral("SizePx_H1"), 28));
    const int heading2 = int(configuration.getLong(fontsSection(), QStringLiteral("SizePx_H2"), 22));
    const int heading3 = int(configuration.getLong(fontsSection(), QStringLiteral("SizePx_H3"), 14));
    const int body = int(configuration.getLong(fontsSection(), QStringLiteral("SizePx_P"), 13));
    const int small = int(configuration.getLong(fontsSection(), QStringLiteral("SizePx_S"), 12));

    // The flag keeps a second call from adding the clean-up routine again; the list itself is
    // rebuilt on every call.
    static bool releaseRegistered = false;
    if (!releaseRegistered) {
        qAddPostRoutine(releaseFonts);
        releaseRegistered = true;
    }

    QList<QFont>& fonts = fontList();
    // Without this a second call would append eleven more fonts, and indexes 0 to 10 would go on
    // returning the old ones.
    fonts.clear();
    fonts << createFont(heading1, 400) << createFont(heading1, boldWeight());
    fonts << createFont(heading2, 400) << createFont(heading2, boldWeight());
    fonts << createFont(heading3, 400) << createFont(heading3, boldWeight());
    fonts << createFont(body, 400) << createFont(body, boldWeight());
    // Small text alone has a third weight, so bold is at index 10 here and not at 9. Inserting a
    // font earlier would shift the fixed indexes 6 and 7 used in this file.
    fonts << createFont(small, 400) << createFont(small, 500) << createFont(small, boldWeight());
    QApplication::setFont(fonts.at(6));
}

// The result is a copy, so a font handed out earlier does not change when the list is rebuilt.
QFont StyleVLM::font(int index)
{
    const QList<QFont>& fonts = fontList();
    if (index < 0 || index >= fonts.size())
        return QFont();
    return fonts.at(index);
}

// Takes an unscaled pixel size and a nominal weight. fontFace may turn the weight into another
// family name, so the weight set on the font is the one it returns, not the argument.
QFont StyleVLM::createFont(int pixelSize, int weight)
{
    const QPair<QString, int> face = fontFace(weight);
    // The size of -1 leaves the point size open, because the pixel size set next is the one that
    // counts.
    QFont font(face.first, -1, -1, false);
    // QFont refuses a pixel size of zero or less, so a small size at a small scale is held at 1.
    font.setPixelSize(qMax(1, MetricManager::instance()->scaleFloor(pixelSize)));
    font.setWeight(QFont::Weight(face.second));
    // The test uses the size before scaling, so zooming does not change the hinting of a font.
    // With the default sizes the headings (28, 22, 14) lose hinting, while body (13) and small
    // text (12) keep the default preference.
    if (pixelSize >= 14)
        font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// With variants on, the weight moves into the family name and the returned weight falls back to
// 400, so the font is not asked for bold on top of a face that is bold already. For example 600
// gives "Fira Sans SemiBold" at 400 with the default family.
QPair<QString, int> StyleVLM::fontFace(int weight)
{
    cConfiguration& configuration = cConfiguration::instance();
    const QString family
        = configuration.getString(fontsSection(), QStringLiteral("Family"), QStringLiteral("Fira Sans"));
    if (configuration.getLong(fontsSection(), QStringLiteral("WeightVariants"), 1) == 0)
        return { family, weight };
    switch (weight) {
    case 400:
        return { family, 400 };
    case 500:
        return { family + QStringLiteral(" Medium"), 400 };
    case 600:
        return { family + QStringLiteral(" SemiBold"), 400 };
    case 700:
        return { family + QStringLiteral(" Bold"), 400 };
    // Weights without a named family, such as the 800 or 900 that boldWeight can return, stay
    // numeric on the plain family.
    default:
        return { family, weight };
    }
}

// Rounds down to a full hundred and clamps at both ends: 650 gives 600, 1200 gives 900, and
// anything below 500, including negative values, gives 400. fontFace relies on this, as its switch
// matches exact hundreds.
int StyleVLM::boldWeight()
{
    const long weight = cConfiguration::instance().getLong(fontsSection(), QStringLiteral("BoldWeight"), 600);
    if (weight >= 900)
        return 900;
    if (weight >= 800)
        return 800;
    if (weight >= 700)
        return 700;
    if (weight >= 600)
        return 600;
    if (weight >= 500)
        return 500;
    return 400;
}

int StyleVLM::boldAdjust()
{
    // Read once, on the first call; a later change of the setting has no effect until the program
    // restarts.
    static const int adjust
        = int(cConfiguration::instance().getLong(fontsSection(), QStringLiteral("BoldAdjust"), 100));
    return adjust;
}

// The states have a fixed rank: disabled beats read-only, which beats active. A disabled read-only
// field therefore gets "-d". An active one gets either "-a" or an empty suffix, which selects the
// colour name without ending.
QString StyleVLM::colorSuffix(bool readOnly, bool enabled, bool active, bool withActiveSuffix)
{
    if (!enabled)
        return QStringLiteral("-d");
    if (readOnly)
        return QStringLiteral("-r");
    if (active)
        return withActiveSuffix ? QStringLiteral("-a") : QString();
    return QStringLiteral("-e");
}

// Builds a checkable button with round ends. The pixel sizes are worked out from the scale at the
// time of the call, so they are fixed numbers from then on.
HoverButton* StyleVLM::createChipButton(const QString& text, QWidget* parent)
{
    const MetricManager* metrics = MetricManager::instance();
    auto* button = new HoverButton(text, 0, parent);
    button->setCheckable(true);
    const int spacing = metrics->scale(8);
    // Left and right get three times the spacing of top and bottom; if scale(8) is 8, that is 24
    // and 8 pixels.
    button->setContentsMargins(3 * spacing, spacing, 3 * spacing, spacing);
    button->setFont(font(7));
    const int height = metrics->scale(40);
    button->setFixedHeight(height);

    ApplicationColorScheme* scheme = ApplicationColorScheme::instance();
    scheme->applyColorSet(button, QStringLiteral("Chip"));
    // Starts from the palette the button has after the colour set was applied, so roles not
    // overwritten below keep their brushes. Hence applyColorSet has to come first.
    QPalette checked = button->checkedPalette();
    checked.setBrush(QPalette::Button, scheme->color(QStringLiteral("Chip-bkg-a")));
    checked.setBrush(QPalette::ButtonText, scheme->color(QStringLiteral("Chip-txt-a")));
    checked.setBrush(QPalette::Shadow, scheme->color(QStringLiteral("Chip-bkg-a")));
    checked.setBrush(QPalette::Dark, QColor(Qt::transparent));
    button->setCheckedPalette(checked);

    // Half the height turns the short sides into half circles: a height of 40 gives a radius of
    // 20.
    button->setCornerRadius(height / 2);
    button->setBorderWidth(metrics->scale(2));
    return button;
}

// Polish.

void StyleVLM::polish(QWidget* widget)
{
    if (auto* dialog = qobject_cast<CustomFrameDialog*>(widget)) {
        // A dialog that gave its title bar colours and font of its own (the receipt manager's) keeps them.
        TitleWidget* title = dialog->titleWidget();
        // Qt sets this attribute when a palette is assigned, so the assignment below also makes a
        // later polish leave the title alone.
        if (!title->testAttribute(Qt::WA_SetPalette)) {
            QPalette palette = title->palette();
            palette.setBrush(QPalette::Window, namedColor(QStringLiteral("DialogTitle-bkg")));
            palette.setBrush(QPalette::Text, namedColor(QStringLiteral("DialogTitle-txt")));
            title->setPalette(palette);
        }
        if (!title->testAttribute(Qt::WA_SetFont))
            title->setFont(font(7));
    } else if (auto* hoverButton = qobject_cast<HoverButton*>(widget)) {
        // Only types 1 and 2 get a colour set here; a button of another type keeps the colours it
        // was given by its creator.
        if (hoverButton->type() == 1)
            ApplicationColorScheme::instance()->applyColorSet(hoverButton, QStringLiteral("SecondaryButton"));
        else if (hoverButton->type() == 2)
            ApplicationColorScheme::instance()->applyColorSet(hoverButton, QStringLiteral("PrimaryButton"));
        // A radius chosen beforehand, such as the one of a chip button, is kept.
        if (!hoverButton->hasCornerRadius())
            hoverButton->setCornerRadius(m_radiusButton);
    } else if (auto* linkButton = qobject_cast<LinkButton*>(widget)) {
        // Checked before the plain push buttons, of which a link button is one: a link keeps the
        // default text colour and takes no button colour set.
        ApplicationColorScheme::setPaletteBrush(
            linkButton, QPalette::ButtonText, namedColor(QStringLiteral("Default-txt")));
    } else if (auto* pushButton = qobject_cast<QPushButton*>(widget)) {
        // The dynamic property "Default" marks a button as primary without making it the dialog's
        // default button. Both are read only during polish, so a later change shows after the next
        // polish.
        const bool primary = pushButton->isDefault() || pushButton->property("Default").toBool();
        ApplicationColorScheme::instance()->applyColorSet(
            pushButton, primary ? QStringLiteral("PrimaryButton") : QStringLiteral("SecondaryButton"));
    }
    // Fusion's own preparation runs for every widget, whichever branch was taken. It turns on
    // hover tracking for buttons, without which they would not repaint when the mouse enters or
    // leaves.
    QProxyStyle::polish(widget);
}

// Primitive elements.

void StyleVLM::drawPrimitive(
    PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    // The cases below read properties, class name or parent of the widget, so a call without one
    // goes straight to Fusion.
    if (!widget) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // A case that returns has finished the element, even if it painted nothing; a case that breaks
    // hands it to Fusion at the end.
    switch (element) {
    case PE_FrameFocusRect:
        // A widget with no "text" property yields an empty string here too, so it gets no focus
        // rectangle.
        if (widget->property("text").toString().trimmed().isEmpty())
            return;
        break;
    case PE_FrameGroupBox:
        // drawGroupBoxFrame casts the option without testing the result, so the type has to be
        // checked here. Other option types go to Fusion.
        if (qstyleoption_cast<const QStyleOptionGroupBox*>(option)) {
            drawGroupBoxFrame(option, painter, widget);
            return;
        }
        break;
    case PE_FrameMenu:
        painter->save();
        painter->setPen(namedColor(QStringLiteral("Menu-frm")));
        painter->setBrush(Qt::NoBrush);
        // A one pixel outline reaches one pixel beyond the rectangle's width and height. For a
        // width of 100 the rectangle is cut to 99, and the line covers columns 0 to 99.
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    case PE_PanelButtonTool: {
        // Tool buttons inside a tab bar, such as its scroll arrows, keep Fusion's panel.
        if (qobject_cast<const QTabBar*>(widget->parentWidget()))
            break;
        const State state = option->state;
        // Disabled buttons, and idle ones further down, paint no panel, so the background behind
        // them stays visible. Pressed or checked takes precedence over hovered.
        if (!(state & State_Enabled))
            return;
        if (state & (State_Sunken | State_On))
            painter->fillRect(option->rect, option->palette.color(QPalette::Active, QPalette::Highlight));
        else if (state & State_MouseOver)
            painter->fillRect(option->rect, option->palette.color(QPalette::Active, QPalette::Button));
        return;
    }
    case PE_PanelLineEdit:
        if (hasClassName(widget, "EmptyDateEdit")) {
            const bool enabled = option->state & State_Enabled;
            painter->save();
            painter->setPen(option->palette.color(QPalette::Mid));
            painter->setBrush(option->palette.brush(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Base));
            painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
            painter->restore();
            return;
        }
        break;
    case PE_IndicatorArrowRight: {
        PixmapManager* pixmaps = PixmapManager::instance(0);
        // Only the submenu arrow of a menu item is replaced; right arrows drawn with another
        // option type stay Fusion's.
        if (!qstyleoption_cast<const QStyleOptionMenuItem*>(option) || !pixmaps)
            break;
        const QPixmap arrow = *pixmaps->pixmap(QStringLiteral("pfeil-rechts"), true);
        // Uses the size in logical units, so the picture is centred correctly on high resolution
        // screens: 32 pixels at a ratio of 2 count as 16, and in an area 20 wide the arrow starts
        // 2 from the left.
        const QSize size = arrow.deviceIndependentSize().toSize();
        const QRect& area = option->rect;
        painter->drawPixmap(
            area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2, arrow);
        return;
    }
    case PE_IndicatorToolBarSeparator:
        if (qobject_cast<const QMainWindow*>(widget->parentWidget())) {
            painter->fillRect(option->rect, namedColor(QStringLiteral("Layout-frm")));
            return;
        }
        break;
    case PE_IndicatorItemViewItemDrop:
        if (hasClassName(widget, "NavWidgetVLM")) {
            // The option is const, so the wider rectangle needs a copy. setLeft moves the left
            // edge only; the drop indicator then reaches from 0 to its old right edge.
            QStyleOption copy(*option);
            copy.rect.setLeft(0);
            QProxyStyle::drawPrimitive(element, &copy, painter, widget);
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

// Paints the frame in one of three forms: a filled box over the whole widget, a single line for a
// flat box, or a rounded box with a gap for the title. The option must be a QStyleOptionGroupBox.
void StyleVLM::drawGroupBoxFrame(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const auto* groupBox = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    const bool flat = groupBox->features & QStyleOptionFrame::Flat;
    // Goes through the override below, which for a titled box lowers the top edge to the middle of
    // the title.
    const QRect frame = subControlRect(CC_GroupBox, groupBox, SC_GroupBoxFrame, widget);

    // This form wins over flat and uses the full option rectangle. The title then lies on the
    // filled area, so nothing is clipped.
    if (styledBackground(widget)) {
        drawRoundedBox(painter, QRectF(option->rect), m_radiusGroupBox, namedColor(QStringLiteral("GroupBox-bkg")),
            namedColor(QStringLiteral("GroupBox-frm")), 1.0);
        return;
    }

    painter->save();
    const QColor frameColor = namedColor(QStringLiteral("Control-frm"));
    painter->setPen(frameColor);
    if (!groupBox->text.isEmpty()) {
        // Cuts the title's rectangle out of the clip before the frame is drawn; otherwise the line
        // and the fill would run behind the text. The restore at the end removes the clip again.
        QRegion clip(option->rect);
        clip -= subControlRect(CC_GroupBox, groupBox, SC_GroupBoxLabel, widget);
        painter->setClipRegion(clip);
    }
    if (flat)
        painter->drawLine(frame.topLeft(), frame.topRight());
    else
        drawRoundedBox(
            painter, QRectF(frame), m_radiusGroupBox, namedColor(QStringLiteral("Control-bkg")), frameColor, 1.0);
    painter->restore();
}

// Control elements.

void StyleVLM::drawControl(
    ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    switch (element) {
    case CE_PushButton: {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        // Flat and command link buttons keep Fusion's drawing. The same test makes sure that
        // drawPushButton gets an option it can cast.
        if (!button || (button->features & (QStyleOptionButton::Flat | QStyleOptionButton::CommandLinkButton)))
            break;
        drawPushButton(option, painter, widget);
        return;
    }
    case CE_ToolButtonLabel:
        if (const auto* toolButton = qstyleoption_cast<const QStyleOptionToolButton*>(option)) {
            QStyleOptionToolButton copy(*toolButton);
            // Without the hover flag Qt does not switch the icon of an auto-raise button to its
            // active picture. The change is made on a copy and affects the label only, so the
            // panel still reacts to the mouse.
            if (!(copy.state & State_Sunken))
                copy.state &= ~State_MouseOver;
            QProxyStyle::drawControl(element, &copy, painter, widget);
            return;
        }
        break;
    case CE_Header:
        if (const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
            header && header->text.isEmpty()) {
            QStyleOptionHeader copy(*header);
            // A section without text can still hold an icon, which is centred this way. Sections
            // with text keep their own alignment.
            copy.textAlignment = Qt::AlignCenter;
            QProxyStyle::drawControl(element, &copy, painter, widget);
            return;
        }
        break;
    case CE_ToolBar:
        if (widget && (hasClassName(widget, "MainToolBarVLM") || hasClassName(widget, "VLMToolBar"))) {
            painter->fillRect(option->rect, namedColor(QStringLiteral("default-bkg")));
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

// Draws frame, icon and text in one go, in that order. drawControl has checked the option type
// before.
void StyleVLM::drawPushButton(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    // Without a widget the option's palette stands in for the widget's.
    const QPalette palette = widget ? widget->palette() : option->palette;
    const State state = option->state;
    // The colour groups stand for button states here, not for window activity: Active means
    // hovered and Inactive means at rest. An enabled button in the active window therefore still
    // uses Inactive until the mouse is over it.
    const QPalette::ColorGroup group = !(state & State_Enabled)
        ? QPalette::Disabled
        : ((state & State_MouseOver) ? QPalette::Active : QPalette::Inactive);
    const bool sunken = state & State_Sunken;

    QBrush fill;
    QColor border;
    double borderWidth = 1.0;
    // The pressed look comes first, so a pressed button shows no focus frame even if it has the
    // focus.
    if (sunken) {
        fill = palette.brush(QPalette::Current, QPalette::Shadow);
        border = palette.color(QPalette::Current, QPalette::Light);
    } else {
        fill = palette.brush(group, QPalette::Button);
        const bool focused = state & State_HasFocus;
        border = focused ? namedColor(QStringLiteral("Control-frm-a")) : palette.color(group, QPalette::Dark);
        // A frame of one pixel in another colour is hard to see on a button that has a frame already.
        if (focused)
            borderWidth = 2.0;
    }
    drawRoundedBox(painter, QRectF(option->rect), m_radiusButton, fill, border, borderWidth);

    int iconWidth = 0;
    if (!button->icon.isNull()) {
        const QPixmap pixmap = button->icon.pixmap(button->iconSize, QIcon::Normal, QIcon::Off);
        drawItemPixmap(painter, option->rect.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, pixmap);
        // The text area begins after the nominal icon width, and the text is centred in what
        // remains. With a 16 pixel icon on a button 100 wide, the centre moves from 50 to 58.
        iconWidth = button->iconSize.width();
    }
    if (button->text.isEmpty())
        return;
    // A checked button uses the bright text role as well, although its fill changes only while it
    // is pressed.
    const QPalette::ColorRole textRole
        = (state & (State_On | State_Sunken)) ? QPalette::BrightText : QPalette::ButtonText;
    painter->save();
    painter->setPen(palette.color(group, textRole));
    // TextShowMnemonic turns an ampersand in the caption into an underlined shortcut letter.
    painter->drawText(option->rect.adjusted(iconWidth, 0, 0, 0),
        Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, button->text);
    painter->restore();
}

// Complex controls.

void StyleVLM::drawComplexControl(
    ComplexControl control, const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const
{
    if (control == CC_ScrollBar && qstyleoption_cast<const QStyleOptionSlider*>(option)) {
        drawScrollBar(option, painter, widget);
        return;
    }
    if (control == CC_GroupBox) {
        if (const auto* groupBox = qstyleoption_cast<const QStyleOptionGroupBox*>(option)) {
            QStyleOptionGroupBox copy(*groupBox);
            // The frame is drawn first, through drawPrimitive, and its flag is then cleared. If
            // the flag stayed set, the base class would draw its own frame over this one.
            if (copy.subControls & SC_GroupBoxFrame) {
                drawPrimitive(PE_FrameGroupBox, &copy, painter, widget);
                copy.subControls &= ~SC_GroupBoxFrame;
            }
            // Centring matters because subControlRect widens the label on both sides; the text
            // then keeps an equal gap to the frame line left and right.
            copy.textAlignment = Qt::AlignHCenter;
            QProxyStyle::drawComplexControl(control, &copy, painter, widget);
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

// Fills the track, then draws the slider and the two arrows where the option asks for them. The
// arrows are open lines in the pen the painter arrives with.
void StyleVLM::drawScrollBar(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const
{
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
    painter->save();
    painter->fillRect(option->rect, namedColor(QStringLiteral("ScrollBar-bkg")));

    // With equal minimum and maximum there is nothing to scroll, so only the track and the arrows
    // are drawn, as for a disabled bar.
    if ((option->state & State_Enabled) && slider->maximum != slider->minimum
        && (option->subControls & SC_ScrollBarSlider)) {
        painter->fillRect(subControlRect(CC_ScrollBar, option, SC_ScrollBarSlider, widget),
            namedColor(QStringLiteral("ScrollBarSlider")));
    }

    painter->setBrush(Qt::NoBrush);
    painter->setRenderHint(QPainter::Antialiasing, true);
    const int extent = pixelMetric(PM_ScrollBarExtent, option, widget);
    const double chevronInset = MetricManager::instance()->scale(3.0);
    // The inset along the bar is larger than the one across it, which makes the arrow flat. With
    // an extent of 12 and an inset of 3 it is (6 + 3) / 2 = 4.5, cut to 4; a vertical button of 12
    // by 12 leaves 6 by 4 for the arrow.
    const double crossInset = (extent / 2 + chevronInset) / 2;
    const bool vertical = slider->orientation == Qt::Vertical;
    const int insetX = int(vertical ? chevronInset : crossInset);
    const int insetY = int(vertical ? crossInset : chevronInset);

    if (option->subControls & SC_ScrollBarSubLine) {
        const QRect r = subControlRect(CC_ScrollBar, option, SC_ScrollBarSubLine, widget)
                            .adjusted(insetX, insetY, -insetX, -insetY);
        // The middle point is the tip: up for a vertical bar, left for a horizontal one. The
        // add-line arrow below mirrors this to point down or right.
        const QPolygonF chevron = vertical
            ? QPolygonF({ QPointF(r.bottomLeft()), QPointF(r.center().x(), r.top()), QPointF(r.bottomRight()) })
            : QPolygonF({ QPointF(r.bottomRight()), QPointF(r.left(), r.center().y()), QPointF(r.topRight()) });
        painter->drawPolyline(chevron);
    }
    if (option->subControls & SC_ScrollBarAddLine) {
        const QRect r = subControlRect(CC_ScrollBar, option, SC_ScrollBarAddLine, widget)
                            .adjusted(insetX, insetY, -insetX, -insetY);
        const QPolygonF chevron = vertical
            ? QPolygonF({ QPointF(r.topLeft()), QPointF(r.center().x(), r.bottom()), QPointF(r.topRight()) })
            : QPolygonF({ QPointF(r.bottomLeft()), QPointF(r.right(), r.center().y()), QPointF(r.topLeft()) });
        painter->drawPolyline(chevron);
    }
    painter->restore();
}

// Rectangles.

QRect StyleVLM::subControlRect(
    ComplexControl control, const QStyleOptionComplex* option, SubControl subControl, const QWidget* widget) const
{
    QRect rect = QProxyStyle::subControlRect(control, option, subControl, widget);
    if (control == CC_GroupBox) {
        const auto* groupBox = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
        // Without a title there is no line of text to make room for, so Fusion's rectangles stand.
        if (!groupBox || groupBox->text.isEmpty())
            return rect;
        const bool flat = groupBox->features & QStyleOptionFrame::Flat;
        const bool styled = styledBackground(widget);
        const MetricManager* metrics = MetricManager::instance();
        if (subControl == SC_GroupBoxLabel) {
            if (flat) {
                // Centres the title of a flat box: in a box 200 wide, a label of 60 starts at 70.
                // The position counts from 0, not from the left of the option's rectangle.
                rect.moveLeft((option->rect.width() - rect.width()) / 2);
            } else if (!styled) {
                // Sets the text start first, then widens the rectangle by 6 scaled units on both
                // sides. Unscaled and with a radius of 8, the text starts at 18 and the rectangle,
                // and so the gap in the frame, at 12.
                rect.moveLeft(metrics->scale(4) + m_radiusGroupBox + metrics->scale(6));
                rect.adjust(-metrics->scale(6), 0, metrics->scale(6), 0);
            }
        } else if (subControl == SC_GroupBoxFrame && (flat || !styled)) {
            // Lowers only the top edge, so the line runs through the middle of the title: a font
            // height of 16 puts it at 9.
            rect.setTop(option->fontMetrics.height() / 2 + 1);
        }
        return rect;
    }
    if (control == CC_ComboBox && subControl == SC_ComboBoxListBoxPopup)
        widenComboPopup(rect, option, widget);
    return rect;
}

QRect StyleVLM::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    if (element == SE_TreeViewDisclosureItem) {
        const auto* view = qobject_cast<const QTreeView*>(widget);
        // Shifts the expand arrow one indentation step to the right, in this one tree class only;
        // the size of the option's rectangle is kept.
        if (view && hasClassName(view, "NavigationWidgetVLM"))
            return option->rect.translated(view->indentation(), 0);
    }
    return QProxyStyle::subElementRect(element, option, widget);
}

// Metrics and sizes.

int StyleVLM::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    const MetricManager* metrics = MetricManager::instance();
    switch (metric) {
    case PM_ButtonMargin:
        return metrics->semanticHeight(QStringLiteral("ButtonContentMargin"), true);
    case PM_ScrollBarExtent:
        // drawScrollBar derives its arrow insets from this value, so changing it also changes the
        // shape of the arrows.
        return metrics->scale(12);
    case PM_SplitterWidth:
        return metrics->scale(10);
    case PM_MenuPanelWidth:
    case PM_ToolBarSeparatorExtent:
        return metrics->scale(1);
    case PM_ToolBarFrameWidth:
    case PM_ToolBarItemSpacing:
    case PM_ToolBarItemMargin:
        return 0;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QSize StyleVLM::sizeFromContents(
    ContentsType type, const QStyleOption* option, const QSize& size, const QWidget* widget) const
{
    const MetricManager* metrics = MetricManager::instance();
    // Qt measures the entries of a menu-like combo box popup as menu items and passes the combo
    // box as the widget; those keep Fusion's size.
    if (type == CT_MenuItem && !qobject_cast<const QComboBox*>(widget)) {
        if (const auto* menuItem = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
            if (menuItem->menuItemType == QStyleOptionMenuItem::Separator) {
                result.setHeight(1);
                return result;
            }
            QSize item = metrics->semanticSize(QStringLiteral("MenuItem"), true);
            // isEmpty is true as soon as one side is zero or less, so an incomplete setting falls
            // back as a whole. Only the height is used here; the width stays as Fusion computed
            // it.
            if (item.isEmpty())
                item = QSize(5, 30);
            result.setHeight(item.height());
            return result;
        }
    }
    if (type == CT_MenuBarItem) {
        QSize item = metrics->semanticSize(QStringLiteral("MenuBarItem"), true);
        if (item.isEmpty())
            item = QSize(15, 20);
        // The item width is padding on both sides of the content: with the fallback of 15, a text
        // 40 wide gives 70 by 20.
        return { 2 * item.width() + size.width(), item.height() };
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

int StyleVLM::styleHint(
    StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returnData) const
{
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
