#pragma once

#include <QMap>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QScreen;
class QWidget;

// Turns design pixel sizes into screen pixel sizes. One scale factor, the user's zoom times the
// screen's DPI factor (logical DPI / 96), governs every pixel size of the user interface. Point
// sizes follow the zoom alone. The manager also keeps the table of named ("semantic") sizes.
// Receivers of scaleChanged drop whatever they cached for the old factor.
class MetricManager : public QObject
{
    Q_OBJECT

public:
    static MetricManager* instance();

    // Clamps the percentage to the limits (with crossed limits the maximum wins) and answers the zoom
    // set. With notify, scaleChanged is emitted when the factor changed as a whole percentage.
    int setZoom(int percent, bool notify);
    void setZoomLimits(int minimum, int maximum);
    // Takes the DPI factor and device pixel ratio of the screen (the primary one for null), then
    // re-applies the zoom.
    int updateForScreen(QScreen* screen, bool notify);
    int updateForScreen(int index, bool notify);
    void emitScaleChanged();

    int zoom() const { return m_zoom; }
    bool isZoomed() const { return m_zoom != 100; }
    int minimumZoom() const { return m_minimumZoom; }
    int maximumZoom() const { return m_maximumZoom; }
    double scaleFactor() const { return m_scaleFactor; }
    double devicePixelRatio() const { return m_devicePixelRatio; }
    int dpiScalePercent() const;

    // Integer forms round half away from zero; floating forms are not rounded.
    int scale(int value) const;
    double scale(double value) const;
    QPoint scale(const QPoint& point) const;
    QPointF scale(const QPointF& point) const;
    QSize scale(const QSize& size) const;
    QSizeF scale(const QSizeF& size) const;
    QRect scale(const QRect& rect, bool scalePosition) const;
    QRectF scale(const QRectF& rect, bool scalePosition) const;
    QMargins scale(const QMargins& margins) const;
    QMarginsF scale(const QMarginsF& margins) const;
    int scaleFloor(int value) const;
    int scaleByZoom(int value) const;
    double scaleByZoom(double value) const;
    static int ptToPx(int points);
    static int pxToPt(int pixels);

    // Scales the contents margins and spacing of every layout below the widget, its own included.
    void scaleLayouts(QWidget* widget) const;

    // The screen at the index, the first screen for an index out of range, null without screens.
    static QScreen* screenAt(int index);
    static int screenIndex(QScreen* screen);
    static int screenIndex(QWidget* widget);
    static int screenIndex(const QPoint& point);
    static QScreen* screenForPoint(const QPoint& point);

    // Reads a "SemanticSizes" document. A file that cannot be read or has the wrong root answers
    // false and leaves the table as it was; clear empties the table only for a good file.
    bool loadSizeMapping(const QString& path, bool clear);
    QSize semanticSize(const QString& name, bool scaled) const;
    int semanticWidth(const QString& name, bool scaled) const;
    int semanticHeight(const QString& name, bool scaled) const;

signals:
    void scaleChanged();

private:
    MetricManager();

    static int roundAwayFromZero(double value);
    static QString sizeKey(const QString& name);

    int m_minimumZoom = 80;
    int m_maximumZoom = 200;
    int m_zoom = 100;
    double m_dpiFactor = 1.0;
    double m_devicePixelRatio = 1.0;
    double m_scaleFactor = 1.0;
    // Keys are case-folded: names are compared without regard to case.
    QMap<QString, QSize> m_semanticSizes;
};

// One design length in screen pixels through the one manager: MetricManager::instance()->scale(length).
int scaledLength(int length);
