/*
 * Turns a widget's geometry into five integers per section and back. Saving passes the numbers
 * from currentGeometry through writeInt. Restoring reads them through readInt, fills gaps from the
 * screen's available area and hands a State to apply, which clamps it before touching the widget.
 * The position belongs to the frame but the size to the client area, so the fit calculations have
 * to include the frame extent. The widget and the ini document are not owned and must outlive the
 * calls that use them.
 */
#include "widgetlayoutsaver.h"

#include "cconfiguration.h"
#include "inifile.h"
#include "metricmanager.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

// Read default that marks a missing entry. It lies outside the values save writes, -1 to 2, so a
// section saved without its state still counts as stored.
constexpr int notStored = -2;

QString minMaxKey()
{
    return QStringLiteral("MinMax");
}

// A window can carry both flags at once, as when it is minimised while maximised; testing
// maximised first then yields 2.
int stateOf(const QWidget* widget)
{
    if (widget->isMaximized())
        return 2;
    if (widget->isMinimized())
        return 1;
    return 0;
}

} // namespace

WidgetLayoutSaver::WidgetLayoutSaver(QWidget* widget)
    : m_widget(widget)
{ }

WidgetLayoutSaver::~WidgetLayoutSaver() = default;

void WidgetLayoutSaver::setIniFile(IniFile* ini)
{
    m_iniFile = ini;
}

void WidgetLayoutSaver::save(const QString& section, bool storeState)
{
    if (!m_widget)
        return;
    const QRect rect = currentGeometry();
    writeInt(section, QStringLiteral("X"), rect.x());
    writeInt(section, QStringLiteral("Y"), rect.y());
    writeInt(section, QStringLiteral("W"), rect.width());
    writeInt(section, QStringLiteral("H"), rect.height());
    writeInt(section, minMaxKey(), storeState ? stateOf(m_widget) : -1);
}

// True means that a state was found, not that the widget moved: a stored 2 with allowMaximize
// false still returns true.
bool WidgetLayoutSaver::restore(const QString& section, bool allowMaximize, bool allowMinimize)
{
    if (!m_widget)
        return false;
    const int minMax = readInt(section, minMaxKey(), notStored);
    if (minMax == notStored)
        return false;
    // The position is read before the size because it helps choose the screen whose available
    // area, less the frame, replaces a missing width or height.
    const QPoint position(readInt(section, QStringLiteral("X"), 0), readInt(section, QStringLiteral("Y"), 0));

    QRect available;
    if (QScreen* screen = screenFor(position))
        available = screen->availableGeometry();
    const QSize extent = frameExtent();
    const int height = readInt(section, QStringLiteral("H"), available.height() - extent.height());
    const int width = readInt(section, QStringLiteral("W"), available.width() - extent.width());
    QSize size(width, height);
    if (minMax == 4) {
        const MetricManager* metrics = MetricManager::instance();
        size = metrics->scale(metrics->scale(size));
    }
    apply(State { QRect(position, size), minMax }, allowMaximize, allowMinimize);
    return true;
}

void WidgetLayoutSaver::apply(const State& state, bool allowMaximize, bool allowMinimize)
{
    if (!m_widget)
        return;
    QRect rect = state.rect;
    if (QScreen* screen = screenFor(rect.topLeft())) {
        const QRect available = screen->availableGeometry();
        const QSize extent = frameExtent();
        // Shrinking comes before moving, so that pulling in the right or bottom edge cannot push
        // out the left or top. With 1920 pixels available from 0 and a frame extent of 16, a width
        // of 1920 at left 100 becomes 1904; its right edge 2003 plus 16 exceeds 1919, so it moves
        // to 1903 and the left edge lands on 0.
        if (rect.width() > available.width() - extent.width())
            rect.setWidth(available.width() - extent.width());
        if (rect.height() > available.height() - extent.height())
            rect.setHeight(available.height() - extent.height());
        // The rectangle holds the frame's top-left but the client size: the frame reaches the
        // frame extent further right and down, and that is what has to stay on the screen.
        if (rect.left() < available.left())
            rect.moveLeft(available.left());
        if (rect.right() + extent.width() > available.right())
            rect.moveRight(available.right() - extent.width());
        if (rect.top() < available.top())
            rect.moveTop(available.top());
        if (rect.bottom() + extent.height() > available.bottom())
            rect.moveBottom(available.bottom() - extent.height());
        // Centring runs last and so replaces the stored position.
        if (state.minMax == 3 || state.minMax == 4)
            rect.moveCenter(available.center());
    }

    switch (state.minMax) {
    case 1:
        if (!allowMinimize)
            return;
        m_widget->resize(rect.size());
        m_widget->move(rect.topLeft());
        m_widget->showMinimized();
        return;
    case 2:
        if (!allowMaximize)
            return;
        // Set before maximising, so that the window has this normal geometry to return to.
        m_widget->resize(rect.size());
        m_widget->move(rect.topLeft());
        m_widget->showMaximized();
        return;
    // Takes 0, -1, 3, 4 and unknown values. Unlike the two cases above, it does not show the
    // widget.
    default:
        m_widget->setWindowState(m_widget->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        m_widget->resize(rect.size());
        m_widget->move(rect.topLeft());
        return;
    }
}

void WidgetLayoutSaver::centerWithDefaultSize(const QSize& defaultSize, const QSize& margin, QScreen* screen)
{
    if (!m_widget)
        return;
    if (!screen) {
        if (QWidget* parent = m_widget->parentWidget())
            screen = MetricManager::screenForPoint(parent->geometry().center());
        else
            screen = QGuiApplication::primaryScreen();
    }
    if (!screen)
        return;
    const MetricManager* metrics = MetricManager::instance();
    const QRect available = screen->availableGeometry();
    const QSize scaledMargin = metrics->scale(margin);
    const QSize twiceMargin(scaledMargin.width() * 2, scaledMargin.height() * 2);
    // The margin counts on both sides, and width and height are limited separately. With 1920x1040
    // available, a scaled margin of 20x20 and a frame extent of 16x39, the limit is 1864x961, so a
    // scaled default of 2000x800 becomes 1864x800.
    const QSize largest = available.size() - twiceMargin - frameExtent();
    const QSize size = metrics->scale(defaultSize).boundedTo(largest);
    QRect rect(QPoint(0, 0), size);
    rect.moveCenter(available.center());
    m_widget->resize(rect.size());
    m_widget->move(rect.topLeft());
}

QPoint WidgetLayoutSaver::readPosition(const QString& section)
{
    if (!hasStoredState(section))
        return QPoint(-1, -1);
    return QPoint(readInt(section, QStringLiteral("X"), 0), readInt(section, QStringLiteral("Y"), 0));
}

QSize WidgetLayoutSaver::readSize(const QString& section)
{
    if (!hasStoredState(section))
        return QSize(-1, -1);
    return QSize(readInt(section, QStringLiteral("W"), 0), readInt(section, QStringLiteral("H"), 0));
}

WidgetLayoutSaver::State WidgetLayoutSaver::currentState() const
{
    if (!m_widget)
        return State();
    return State { currentGeometry(), stateOf(m_widget) };
}

QSize WidgetLayoutSaver::frameExtent() const
{
    if (!m_widget)
        return QSize();
    QRect frame = m_widget->frameGeometry();
    const QRect client = m_widget->geometry();
    if (frame.width() < client.width() || frame.height() < client.height()) {
        // The frame is not known yet: setting the geometry makes the window system tell it.
        m_widget->setGeometry(client);
        frame = m_widget->frameGeometry();
    }
    return QSize(frame.width() - client.width(), frame.height() - client.height());
}

QRect WidgetLayoutSaver::currentGeometry() const
{
    if (!m_widget)
        return QRect();
    QSize size(0, 0);
    QPoint position(0, 0);
    const QRect normal = m_widget->normalGeometry();
    if ((m_widget->isMaximized() || m_widget->isMinimized() || !m_widget->isVisible()) && normal.isValid()) {
        size = normal.size();
        // The normal geometry excludes the frame, so the distance from the client corner to the
        // frame corner is added: an offset of (-8, -30) turns (100, 130) into (92, 100).
        position = normal.topLeft() + (m_widget->pos() - m_widget->geometry().topLeft());
    }
    if (size.isNull()) {
        size = m_widget->size();
        position = m_widget->pos();
    }
    return QRect(position, size);
}

int WidgetLayoutSaver::readInt(const QString& section, const QString& key, int defaultValue)
{
    if (m_iniFile)
        return m_iniFile->getInt(section, key, defaultValue);
    return int(cConfiguration::instance().getLong(section, key, defaultValue));
}

void WidgetLayoutSaver::writeInt(const QString& section, const QString& key, int value)
{
    if (m_iniFile) {
        m_iniFile->setInt(section, key, value);
        return;
    }
    cConfiguration::instance().setLong(section, key, value);
}

// A parent's centre takes precedence over the point, so the stored position picks the screen only
// for a widget without a parent. The widget must not be null here; restore and apply check it
// first.
QScreen* WidgetLayoutSaver::screenFor(const QPoint& point) const
{
    QPoint reference = point;
    if (QWidget* parent = m_widget->parentWidget())
        reference = parent->geometry().center();
    return MetricManager::screenForPoint(reference);
}

bool WidgetLayoutSaver::hasStoredState(const QString& section)
{
    return readInt(section, minMaxKey(), notStored) != notStored;
}
