/*
 * Computes one scale factor from the zoom and a screen's DPI and applies it to lengths, points,
 * sizes, rectangles and margins. Changes of zoom, limits or screen pass through setZoom, which
 * clamps, recomputes the factor and decides whether to signal. Static helpers look up screens and
 * their indices, with fallbacks when a lookup fails. The table of named sizes is filled from XML
 * and holds unscaled values that are scaled on lookup, so a zoom change leaves it valid.
 */
#include "metricmanager.h"

#include "xmlfunctions.h"

#include <QDomDocument>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

namespace {

constexpr double pixelsPerPoint = 1.3333333333333333;
constexpr double referenceDpi = 96.0;

} // namespace

MetricManager* MetricManager::instance()
{
    static MetricManager manager;
    return &manager;
}

MetricManager::MetricManager()
    : QObject(nullptr)
{
    updateForScreen(static_cast<QScreen*>(nullptr), true);
}

// The cast cuts towards zero, so half a unit is added in the direction of the sign: 2.5 becomes 3
// and -2.5 becomes -3.
int MetricManager::roundAwayFromZero(double value)
{
    return static_cast<int>(value < 0 ? value - 0.5 : value + 0.5);
}

QString MetricManager::sizeKey(const QString& name)
{
    return name.toCaseFolded();
}

int MetricManager::setZoom(int percent, bool notify)
{
    int zoom = percent;
    if (zoom < m_minimumZoom)
        zoom = m_minimumZoom;
    if (zoom > m_maximumZoom)
        zoom = m_maximumZoom;
    m_zoom = zoom;

    const double oldFactor = m_scaleFactor;
    // Zoom 150 on a 120 DPI screen gives 1.5 * 1.25 = 1.875, so scale(10) answers 19.
    m_scaleFactor = m_zoom / 100.0 * m_dpiFactor;
    // The new factor is already stored, so receivers read the current one. After a silent change
    // the next call compares with that stored factor and does not make up for the missed signal;
    // emitScaleChanged does.
    if (notify && roundAwayFromZero(oldFactor * 100.0) != roundAwayFromZero(m_scaleFactor * 100.0))
        emit scaleChanged();
    return m_zoom;
}

void MetricManager::setZoomLimits(int minimum, int maximum)
{
    m_minimumZoom = minimum;
    m_maximumZoom = maximum;
    // Brings the current zoom inside the new limits: 100 with limits 120 to 200 becomes 120.
    // Widening them later does not restore 100.
    setZoom(m_zoom, true);
}

int MetricManager::updateForScreen(QScreen* screen, bool notify)
{
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        m_dpiFactor = screen->logicalDotsPerInch() / referenceDpi;
        m_devicePixelRatio = screen->devicePixelRatio();
    } else {
        m_dpiFactor = 1.0;
        m_devicePixelRatio = 1.0;
    }
    // The DPI factor must be stored before this call, which builds the scale factor from it. The
    // device pixel ratio plays no part there, so a change in it alone sends no signal.
    return setZoom(m_zoom, notify);
}

int MetricManager::updateForScreen(int index, bool notify)
{
    return updateForScreen(screenAt(index), notify);
}

void MetricManager::emitScaleChanged()
{
    emit scaleChanged();
}

int MetricManager::dpiScalePercent() const
{
    return roundAwayFromZero(m_dpiFactor * 100.0);
}

int MetricManager::scale(int value) const
{
    return roundAwayFromZero(value * m_scaleFactor);
}

double MetricManager::scale(double value) const
{
    return value * m_scaleFactor;
}

QPoint MetricManager::scale(const QPoint& point) const
{
    return QPoint(scale(point.x()), scale(point.y()));
}

QPointF MetricManager::scale(const QPointF& point) const
{
    return QPointF(scale(point.x()), scale(point.y()));
}

QSize MetricManager::scale(const QSize& size) const
{
    return QSize(scale(size.width()), scale(size.height()));
}

QSizeF MetricManager::scale(const QSizeF& size) const
{
    return QSizeF(scale(size.width()), scale(size.height()));
}

// Corner and size are rounded separately, so equal sizes stay equal wherever the rectangles lie.
// At factor 1.5, x 1 and width 1 both become 2.
QRect MetricManager::scale(const QRect& rect, bool scalePosition) const
{
    const QPoint topLeft = scalePosition ? scale(rect.topLeft()) : rect.topLeft();
    return QRect(topLeft, scale(rect.size()));
}

QRectF MetricManager::scale(const QRectF& rect, bool scalePosition) const
{
    const QPointF topLeft = scalePosition ? scale(rect.topLeft()) : rect.topLeft();
    return QRectF(topLeft, scale(rect.size()));
}

QMargins MetricManager::scale(const QMargins& margins) const
{
    return QMargins(scale(margins.left()), scale(margins.top()), scale(margins.right()), scale(margins.bottom()));
}

QMarginsF MetricManager::scale(const QMarginsF& margins) const
{
    return QMarginsF(scale(margins.left()), scale(margins.top()), scale(margins.right()), scale(margins.bottom()));
}

// Drops the fraction towards zero, for negative values too: at factor 1.5, 3 gives 4 where scale
// gives 5, and -3 gives -4.
int MetricManager::scaleFloor(int value) const
{
    return static_cast<int>(value * m_scaleFactor);
}

int MetricManager::scaleByZoom(int value) const
{
    // Multiplying first keeps the precision: 9 at zoom 125 is 1125 / 100 = 11.
    return value * m_zoom / 100;
}

double MetricManager::scaleByZoom(double value) const
{
    return m_zoom * value / 100.0;
}

int MetricManager::ptToPx(int points)
{
    return static_cast<int>(points * pixelsPerPoint);
}

// Both conversions cut the fraction, so a round trip can lose a point: 10 pt becomes 13 px, which
// becomes 9 pt.
int MetricManager::pxToPt(int pixels)
{
    return static_cast<int>(pixels / pixelsPerPoint);
}

// Works on the values the layouts hold now, so a second call scales again: at factor 1.5 a margin
// of 8 becomes 12, then 18.
void MetricManager::scaleLayouts(QWidget* widget) const
{
    if (!widget)
        return;
    const QList<QLayout*> layouts = widget->findChildren<QLayout*>();
    for (QLayout* layout : layouts) {
        layout->setContentsMargins(scale(layout->contentsMargins()));
        layout->setSpacing(scale(layout->spacing()));
    }
}

QScreen* MetricManager::screenAt(int index)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return nullptr;
    if (index < 0 || index >= screens.size())
        return screens.first();
    return screens.at(index);
}

int MetricManager::screenIndex(QScreen* screen)
{
    const int index = QGuiApplication::screens().indexOf(screen);
    return index < 0 ? 0 : index;
}

int MetricManager::screenIndex(QWidget* widget)
{
    if (!widget)
        return 0;
    return screenIndex(widget->screen());
}

int MetricManager::screenIndex(const QPoint& point)
{
    return screenIndex(screenForPoint(point));
}

// A point on no screen is first pulled sideways into the range the screens span: with two screens
// covering 0 to 3839, x 5000 becomes 3839. The height is left alone, so for a point above or below
// them the first screen whose columns include x is taken. An x in a gap between screens ends at
// the primary screen.
QScreen* MetricManager::screenForPoint(const QPoint& point)
{
    if (QScreen* screen = QGuiApplication::screenAt(point))
        return screen;

    const QList<QScreen*> screens = QGuiApplication::screens();
    QRect united;
    for (QScreen* screen : screens)
        united = united.united(screen->availableGeometry());

    int x = point.x();
    if (x < united.left())
        x = united.left();
    if (x > united.right())
        x = united.right();
    const QPoint clamped(x, point.y());

    for (QScreen* screen : screens) {
        const QRect available = screen->availableGeometry();
        if (available.left() <= x && x <= available.right()) {
            QScreen* found = QGuiApplication::screenAt(clamped);
            return found ? found : screen;
        }
    }
    return QGuiApplication::primaryScreen();
}

bool MetricManager::loadSizeMapping(const QString& path, bool clear)
{
    QDomDocument document;
    QString error;
    if (!FileFunctions::loadXmlDocument(path, document, error))
        return false;

    const QDomElement root = document.firstChildElement(QStringLiteral("SemanticSizes"));
    if (root.isNull())
        return false;

    if (clear)
        m_semanticSizes.clear();

    for (QDomElement size = root.firstChildElement(QStringLiteral("Size")); !size.isNull();
         size = size.nextSiblingElement(QStringLiteral("Size"))) {
        const QString name = size.attribute(QStringLiteral("name"));
        const int width = size.attribute(QStringLiteral("width")).toInt();
        const int height = size.attribute(QStringLiteral("height")).toInt();
        // A repeated name replaces the earlier entry, also one from a previous file when the table
        // was not cleared. A missing or non-numeric width or height is stored as 0.
        m_semanticSizes.insert(sizeKey(name), QSize(width, height));
    }
    return true;
}

QSize MetricManager::semanticSize(const QString& name, bool scaled) const
{
    if (name.isEmpty())
        return QSize();
    // An unknown name gives the invalid size (-1, -1), which scaling can change but keeps
    // negative: at factor 1.5 it is (-2, -2).
    const QSize size = m_semanticSizes.value(sizeKey(name), QSize());
    return scaled ? scale(size) : size;
}

int MetricManager::semanticWidth(const QString& name, bool scaled) const
{
    if (name.isEmpty())
        return -1;
    const int width = m_semanticSizes.value(sizeKey(name), QSize()).width();
    return scaled ? scale(width) : width;
}

int MetricManager::semanticHeight(const QString& name, bool scaled) const
{
    if (name.isEmpty())
        return -1;
    // For an unknown name this is -1 before scaling, so test a scaled result for being negative,
    // not for -1.
    const int height = m_semanticSizes.value(sizeKey(name), QSize()).height();
    return scaled ? scale(height) : height;
}

int scaledLength(int length)
{
    return MetricManager::instance()->scale(length);
}
