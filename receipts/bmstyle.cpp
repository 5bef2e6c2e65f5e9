/*
 * Turns names and style numbers into finished looks: a colour set becomes palette entries, a
 * pixmap name an icon with several modes, and a button style a bundle of colours, sizes and
 * margins. The work is done by static functions that ask the process-wide managers for colours,
 * pixmaps, metrics and style sheets. styleButton combines the others, while styleSheetFor first
 * makes sure that the embedded sheets are registered. The suffixes below tie the parts together,
 * as colours and pixmaps are looked up by a base name plus suffix.
 */
#include "bmstyle.h"

#include "applicationcolorscheme.h"
#include "hoverbutton.h"
#include "metricmanager.h"
#include "pixmapmanager.h"
#include "stylesheetmanager.h"
#include "stylevlm.h"

#include <QDir>
#include <QFile>
#include <QStyleFactory>

namespace {

// The first three suffixes name the part of a colour set, the last three a state, and the part
// comes first: "Button_A_B1" gives "Button_A_B1-bkg" at rest and "Button_A_B1-bkg-h" for hover.
// Pixmap names take the state suffix directly.
constexpr QLatin1String suffixBackground("-bkg");
constexpr QLatin1String suffixText("-txt");
constexpr QLatin1String suffixFrame("-frm");
constexpr QLatin1String suffixHover("-h");
constexpr QLatin1String suffixDisabled("-d");
constexpr QLatin1String suffixPressed("-a");

} // namespace

// QProxyStyle takes ownership of the Fusion style created here.
BMStyle::BMStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
    ensureResources();
}

BMStyle::~BMStyle() = default;

// The work sits in the initialiser of a function-local static, which the language runs once even
// when several threads arrive together. The stored value serves only to trigger it. A sheet that
// cannot be opened is skipped and not tried again in this process.
void BMStyle::ensureResources()
{
    // The style sheets are compiled into the library; the style-sheet manager learns them by file name
    // once, so that "@import" and lookups by name find them beside the hub's own.
    static const bool registered = [] {
        StylesheetManager* manager = StylesheetManager::instance();
        const QDir folder(QStringLiteral(":/css"));
        for (const QString& name : folder.entryList({ QStringLiteral("*.css") }, QDir::Files)) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                manager->registerStylesheet(name, QString::fromUtf8(file.readAll()), false);
        }
        return true;
    }();
    Q_UNUSED(registered);
}

// Translates roles to the numbers of StyleVLM. An unknown role, negative ones included, falls back
// to the body font instead of failing.
QFont BMStyle::font(int role)
{
    switch (role) {
    case 0:
        return StyleVLM::font(4);
    case 3:
        return StyleVLM::font(8);
    default:
        return StyleVLM::font(6);
    }
}

QPixmap BMStyle::pixmap(const QString& name)
{
    PixmapManager* manager = PixmapManager::instance(1);
    return manager ? *manager->pixmap(name, true) : QPixmap();
}

// Variants are optional: a missing one is not added, and QIcon then derives that mode from the
// pixmaps it has, for example a greyed one for disabled.
QIcon BMStyle::icon(const QString& pixmapName, QSize* size)
{
    QIcon result;
    const QPixmap normal = pixmap(pixmapName);
    result.addPixmap(normal, QIcon::Normal, QIcon::Off);
    // The size is in device-independent units: a pixmap 64 pixels wide with a device pixel ratio
    // of 2 reports 32. A null pixmap yields an invalid QSize.
    if (size)
        *size = normal.isNull() ? QSize() : normal.deviceIndependentSize().toSize();
    const QPixmap selected = pixmap(pixmapName + suffixPressed);
    if (!selected.isNull())
        result.addPixmap(selected, QIcon::Selected, QIcon::Off);
    const QPixmap active = pixmap(pixmapName + suffixHover);
    if (!active.isNull())
        result.addPixmap(active, QIcon::Active, QIcon::Off);
    const QPixmap disabled = pixmap(pixmapName + suffixDisabled);
    if (!disabled.isNull())
        result.addPixmap(disabled, QIcon::Disabled, QIcon::Off);
    return result;
}

// Uses the palette's colour groups for button states, not for window activation: Inactive holds
// the resting colours, Active the hover colours and Disabled the disabled ones. Code that draws
// with this palette has to choose the group by the same rule.
void BMStyle::applyColorSet(QWidget* widget, const QString& colorSet)
{
    if (!widget)
        return;
    ApplicationColorScheme* scheme = ApplicationColorScheme::instance();
    QPalette palette = widget->palette();
    const QString background = colorSet + suffixBackground;
    const QString text = colorSet + suffixText;
    palette.setColor(QPalette::Inactive, QPalette::Button, scheme->color(background));
    palette.setColor(QPalette::Active, QPalette::Button, scheme->color(background + suffixHover));
    palette.setColor(QPalette::Disabled, QPalette::Button, scheme->color(background + suffixDisabled));
    // Without a group argument the colour goes into all three groups. The palette has no group for
    // the pressed state, so Shadow carries the pressed background here and BrightText the pressed
    // text.
    palette.setColor(QPalette::Shadow, scheme->color(background + suffixPressed));
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, scheme->color(text));
    palette.setColor(QPalette::Active, QPalette::ButtonText, scheme->color(text + suffixHover));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, scheme->color(text + suffixDisabled));
    palette.setColor(QPalette::BrightText, scheme->color(text + suffixPressed));
    palette.setColor(QPalette::Dark, scheme->color(colorSet + suffixFrame));
    widget->setPalette(palette);
}

// Covers the same five roles as applyColorSet, in all groups, so it also wipes a colour set
// applied earlier. A role added there has to be added here too.
void BMStyle::makeTransparent(QWidget* widget)
{
    if (!widget)
        return;
    QPalette palette = widget->palette();
    for (QPalette::ColorRole role :
        { QPalette::Button, QPalette::Shadow, QPalette::ButtonText, QPalette::BrightText, QPalette::Dark })
        palette.setColor(role, Qt::transparent);
    widget->setPalette(palette);
}

// Applies common settings first, then those of the style, which may override them, then the icon,
// and last the minimum width. An unknown style keeps just the common settings. The width is worked
// out once from the current content, so the button needs its text beforehand, and a longer text
// set later calls for styling again.
void BMStyle::styleButton(HoverButton* button, int style, const QString& iconName, bool secondIcon)
{
    if (!button)
        return;
    MetricManager* metrics = MetricManager::instance();
    button->setFocusPolicy(Qt::NoFocus);
    button->setSpacing(metrics->scale(8));
    const int margin = metrics->scale(5);
    button->setContentsMargins(margin, margin, margin, margin);

    switch (style) {
    case ButtonDialog:
    case ButtonDialogSecondary:
        applyColorSet(button, style == ButtonDialog ? QStringLiteral("Button_A_B1") : QStringLiteral("Button_A_B3"));
        // This is a lower bound that the last step can raise: with a scaled width of 100, a size
        // hint of 130 gives 130, while a hint of 80 leaves 100.
        button->setMinimumSize(metrics->scale(QSize(100, 30)));
        button->setCornerRadius(4);
        break;
    case ButtonDetail:
        applyColorSet(button, QStringLiteral("Button_A_B1"));
        button->setMinimumSize(metrics->scale(QSize(128, 30)));
        button->setCornerRadius(4);
        button->setContentAlignment(Qt::AlignVCenter | (secondIcon ? Qt::AlignRight : Qt::AlignLeft));
        break;
    case ButtonFilter:
    case ButtonWhite:
        applyColorSet(button, style == ButtonFilter ? QStringLiteral("Button_C_B") : QStringLiteral("Button_C_W"));
        button->setMinimumSize(metrics->scale(QSize(90, 30)));
        button->setFont(font(3));
        break;
    case ButtonAsset:
        applyColorSet(button, QStringLiteral("Button_Asset"));
        button->setOrientation(2);
        break;
    case ButtonTransparent:
        makeTransparent(button);
        // Overrides the margin set for all styles above, so the order of the two calls matters.
        button->setContentsMargins(0, 0, 0, 0);
        break;
    case ButtonToolbar:
        applyColorSet(button, QStringLiteral("Toolbar_Button"));
        button->setMinimumSize(metrics->semanticSize(QStringLiteral("BM_ToolbarButton"), true));
        button->setOrientation(2);
        button->setFont(font(3));
        button->setCornerRadius(0);
        break;
    case ButtonStartScreen:
    case ButtonStartScreenFlat:
        applyColorSet(button, QStringLiteral("StartScreen_Button"));
        button->setContentAlignment(Qt::AlignCenter);
        if (style == ButtonStartScreen)
            button->setOrientation(2);
        break;
    case ButtonToolbarDropdown:
        applyColorSet(button, QStringLiteral("Toolbar_Button"));
        button->setMinimumSize(metrics->semanticSize(QStringLiteral("BM_ToolbarDropdown"), true));
        button->setContentsMargins(0, 0, 0, 0);
        button->setOrientation(2);
        break;
    default:
        break;
    }

    if (!iconName.isEmpty()) {
        QSize size;
        const QIcon buttonIcon = icon(iconName, &size);
        if (secondIcon)
            button->setSecondIcon(buttonIcon, true);
        else
            button->setIcon(buttonIcon, true);
        // The icon is shown at its pixmap's own size. This has to precede the width step below, so
        // that the size hint can take the icon into account.
        button->setIconSize(size);
    }
    // A layout takes the fixed minimum width above as the button's least width, even where icon and text
    // need more: the button would cut its text.
    if (style == ButtonDialog || style == ButtonDialogSecondary || style == ButtonDetail || style == ButtonFilter
        || style == ButtonWhite)
        button->setMinimumWidth(qMax(button->minimumWidth(), button->sizeHint().width()));
}

// Registers first, so the lookup works even if no BMStyle was ever built. The class name must
// match the file name: "BMSettingsDialog" looks for "BMSettingsDialog.css".
QString BMStyle::styleSheetFor(const QString& className)
{
    ensureResources();
    return StylesheetManager::instance()->stylesheet(className + QStringLiteral(".css"));
}
