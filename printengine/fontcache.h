#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>

// The font description of a layout text item. The size is the layout's (tenths of a point);
// the weight is on QFont's scale (300, 400, 700 or 900).
class FontProperties
{
public:
    FontProperties(const QString& family, int size, int weight, bool italic, bool underline);
    FontProperties(const FontProperties& other) = default;
    FontProperties& operator=(const FontProperties& other) = default;

    QString family() const { return m_family; }
    int size() const { return m_size; }
    int weight() const { return m_weight; }
    bool italic() const { return m_italic; }
    bool underline() const { return m_underline; }

private:
    QString m_family;
    int m_size;
    int m_weight;
    bool m_italic;
    bool m_underline;
};

// The process-wide cache of the fonts that layout texts are measured and drawn with. Fonts are
// sized in pixels of the layout unit (10 micrometres); each is built once and then served from
// the cache, so measuring and drawing get the very same font. GUI thread only.
namespace FontCache {

// "family_size_weight_italic_underline", e.g. "Arial_100_700_0_1".
QString key(const FontProperties& properties);
QFont font(const FontProperties& properties);
QFontMetricsF metrics(const FontProperties& properties);
// The largest pixel size below size x 254 / 72 whose ascent and descent fit into that height;
// 1 when none of at least 1 does.
int fittedPixelSize(const QString& family, int size);
// Number of cached fonts.
int size();

} // namespace FontCache
