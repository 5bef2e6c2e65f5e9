#pragma once

#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QProxyStyle>
#include <QSize>
#include <QString>

class HoverButton;
class QWidget;

// The receipt manager's look: fonts, icons, colour sets and the numbered button styles. Building one
// makes the receipt manager's resources (style sheets under ":/css") available; it overrides no style
// operation and is never installed. All other operations are independent of the object.
class BMStyle : public QProxyStyle
{
    Q_OBJECT

public:
    enum ButtonStyle : int
    {
        ButtonDialog = 0,
        ButtonDialogSecondary = 1,
        ButtonDetail = 2,
        ButtonFilter = 4,
        ButtonWhite = 5,
        ButtonAsset = 6,
        ButtonTransparent = 7,
        ButtonToolbar = 8,
        ButtonStartScreen = 9,
        ButtonStartScreenFlat = 10,
        ButtonToolbarDropdown = 11,
    };

    BMStyle();
    ~BMStyle() override;

    // Role 0 titles and captions, 3 small buttons, every other role body text.
    static QFont font(int role);
    // The pixmap of the name from pixmap manager 1, scaled; a null pixmap without that manager.
    static QPixmap pixmap(const QString& name);
    // The pixmap of the name (pixmap manager 1, scaled) with its "-a", "-h" and "-d" variants as the
    // selected, active and disabled modes; size receives the pixmap's size.
    static QIcon icon(const QString& pixmapName, QSize* size = nullptr);
    // The nine palette entries of a colour set (named colours of "BMColorDefs.ini").
    static void applyColorSet(QWidget* widget, const QString& colorSet);
    // Every button colour transparent.
    static void makeTransparent(QWidget* widget);
    // Dresses the button in one of the numbered styles; an empty icon name leaves its icon alone.
    static void styleButton(HoverButton* button, int style, const QString& iconName, bool secondIcon = false);

    // Registers the resource bundle once per process; later calls do nothing.
    static void ensureResources();
    // The style sheet of a receipt-manager class (":/css/<class>.css"), expanded by the style-sheet
    // manager; empty when there is none.
    static QString styleSheetFor(const QString& className);
};
