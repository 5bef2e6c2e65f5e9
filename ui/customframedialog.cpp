/*
 * Builds a frameless dialog from a title bar stacked on a content area and paints the shadow
 * around them by hand. The constructor attaches one DialogEventFilter to both the dialog and its
 * title bar, which turns mouse events into moves and resizes. Title changes reach the title bar
 * through changeEvent(). Apart from that, static functions answer whether translucent windows
 * blend, from an override shared by the whole process or else from the platform.
 */
#include "customframedialog.h"

#include "dialogeventfilter.h"
#include "paintfunctions.h"
#include "stopeventswidget.h"
#include "titlewidget.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPolygonF>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

#ifdef FINORA_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace {

// The margin equals the shadow depth, so the layout starts where the painted strips end.
constexpr int frameMargin = 5;
constexpr double shadowDepth = 5.0;
constexpr int shadowAlpha = 64;

std::optional<bool>& blendsOverride()
{
    // Empty until setWindowSystemBlends() is called; from then on the platform is no longer asked.
    static std::optional<bool> value;
    return value;
}

// On X11 a compositing manager owns the selection "_NET_WM_CM_S<screen>"; without one nothing blends.
bool x11Composites()
{
#ifdef FINORA_HAVE_XCB
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return true;
    bool owned = false;
    const QByteArray name = QByteArrayLiteral("_NET_WM_CM_S0");
    // The 1 asks for an existing atom only, so a name nobody has registered comes back as
    // XCB_ATOM_NONE and counts as no owner.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()), nullptr);
    if (atom && atom->atom != XCB_ATOM_NONE) {
        xcb_get_selection_owner_reply_t* owner
            = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
        owned = owner && owner->owner != XCB_WINDOW_NONE;
        free(owner);
    }
    free(atom);
    return owned;
#else
    return true;
#endif
}

} // namespace

bool CustomFrameDialog::windowSystemBlends()
{
    if (blendsOverride().has_value())
        return *blendsOverride();
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return x11Composites();
    return true;
}

void CustomFrameDialog::setWindowSystemBlends(bool blends)
{
    blendsOverride() = blends;
}

CustomFrameDialog::CustomFrameDialog(QWidget* parent, bool resizable)
    : QDialog(parent, Qt::FramelessWindowHint)
{
    auto* layout = new QVBoxLayout;
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_titleWidget = new TitleWidget;
    layout->addWidget(m_titleWidget, 0);
    m_contentWidget = new StopEventsWidget;
    layout->addWidget(m_contentWidget, 1);
    setLayout(layout);

    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_MouseTracking);
    m_titleWidget->setAttribute(Qt::WA_MouseTracking);

    // The title bar gets its own mouse events, so the filter goes on both widgets. The mouse
    // tracking set above lets moves arrive with no button held, which the resize cursor needs.
    auto* filter = new DialogEventFilter(this, m_titleWidget, resizable);
    installEventFilter(filter);
    m_titleWidget->installEventFilter(filter);

    setContentsMargins(frameMargin, frameMargin, frameMargin, frameMargin);
}

QWidget* CustomFrameDialog::contentWidget() const
{
    return m_contentWidget;
}

TitleWidget* CustomFrameDialog::titleWidget() const
{
    return m_titleWidget;
}

void CustomFrameDialog::paintEvent(QPaintEvent*)
{
    // Four strips of shadow inside the window, one along each edge with 45-degree mitred ends,
    // transparent at the outer edge and darkest next to the content.
    const double width = this->width() - 1;
    const double height = this->height() - 1;
    const double angle = 0.7853981625;
    // At 45 degrees the mitre equals the depth, 5: a strip 99 long runs from 5 to 94 on its inner
    // side.
    const double mitre = std::cos(angle) * shadowDepth / std::sin(angle);

    QPainter painter(this);
    painter.translate(width, 0);
    painter.setBrush(shadowGradient(true, shadowAlpha));
    painter.setPen(Qt::transparent);
    // Starting at the top right corner, each pass turns the axes so that x runs along the edge and
    // y points inwards, then moves on to the next corner: right, bottom, left, top.
    for (const double length : { height, width, height, width }) {
        painter.rotate(90);
        const QPolygonF strip(
            { QPointF(0, 0), QPointF(length, 0), QPointF(length - mitre, shadowDepth), QPointF(mitre, shadowDepth) });
        painter.drawPolygon(strip, Qt::OddEvenFill);
        painter.translate(length, 0);
    }
}

void CustomFrameDialog::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange)
        m_titleWidget->setWindowTitle(windowTitle());
}
