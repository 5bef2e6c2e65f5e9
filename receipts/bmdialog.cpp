#include "bmdialog.h"

#include "applicationcolorscheme.h"
#include "bmstyle.h"
#include "metricmanager.h"
#include "pixmapbutton.h"
#include "pixmapmanager.h"
#include "titlewidget.h"
#include "windowblockedshadow.h"

BMDialog::BMDialog(QWidget* parent, bool resizable, bool withCloseButton)
    : CustomFrameDialog(parent, resizable)
{
    // Without blending the margin shows the window colour under the shadow instead of black.
    if (windowSystemBlends())
        setAttribute(Qt::WA_TranslucentBackground);
    contentWidget()->setAutoFillBackground(true);
    if (withCloseButton)
        addCloseButton();
    setAutoFillBackground(true);

    ApplicationColorScheme* scheme = ApplicationColorScheme::instance();
    scheme->setPaletteColor(QStringLiteral("Def-bkg"), this, QPalette::Window);
    scheme->setPaletteColor(QStringLiteral("Def-bkg"), contentWidget(), QPalette::Window);
    scheme->setPaletteColor(QStringLiteral("BM_DialogTitle-txt"), titleWidget(), QPalette::Text);
    scheme->setPaletteColor(QStringLiteral("BM_DialogTitle-bkg"), titleWidget(), QPalette::Window);

    MetricManager* metrics = MetricManager::instance();
    titleWidget()->setFixedHeight(metrics->scale(30));
    titleWidget()->setAutoFillBackground(true);
    titleWidget()->setContentsMargins(metrics->scale(5), 0, metrics->scale(5), 0);
    titleWidget()->setFont(BMStyle::font(0));
    setFont(BMStyle::font(2));

    new WindowBlockedShadow(this);
}

BMDialog::~BMDialog() = default;

void BMDialog::addCloseButton()
{
    QPixmap normal;
    QPixmap pressed;
    if (PixmapManager* pixmaps = PixmapManager::instance(1)) {
        normal = *pixmaps->pixmap(QStringLiteral("dialog-close"), true);
        pressed = *pixmaps->pixmap(QStringLiteral("dialog-close-a"), true);
    }
    auto* button = new PixmapButton(normal, Qt::red, nullptr);
    button->setObjectName(QStringLiteral("BMDialogCloseButton"));
    button->setPressedPixmap(pressed);
    // Like every other button of the receipt manager it takes no focus: the window would otherwise
    // open with the focus on it, and a blank typed into nothing would close the window.
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QAbstractButton::clicked, this, &QDialog::reject);
    titleWidget()->setRightWidget(button);
}
