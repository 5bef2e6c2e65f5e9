#include "fontcache.h"

#include <QFontMetrics>
#include <QMap>

FontProperties::FontProperties(const QString& family, int size, int weight, bool italic, bool underline)
    : m_family(family)
    , m_size(size)
    , m_weight(weight)
    , m_italic(italic)
    , m_underline(underline)
{ }

namespace {

QMap<QString, QFont>& cache()
{
    static QMap<QString, QFont> fonts;
    return fonts;
}

QFont baseFont(const QString& family)
{
    return QFont(family, -1, -1, false);
}

} // namespace

namespace FontCache {

QString key(const FontProperties& properties)
{
    return QStringLiteral("%1_%2_%3_%4_%5")
        .arg(properties.family(), QString::number(properties.size()), QString::number(properties.weight()),
            QString::number(properties.italic() ? 1 : 0), QString::number(properties.underline() ? 1 : 0));
}

int fittedPixelSize(const QString& family, int size)
{
    const int target = int(size * 3.5277777777777777);
    int pixelSize = target;
    // The search steps at least once and ends at 1, where no smaller size exists.
    while (pixelSize > 1) {
        --pixelSize;
        QFont font = baseFont(family);
        font.setPixelSize(pixelSize);
        const QFontMetrics metrics(font);
        if (metrics.ascent() + metrics.descent() <= target)
            return pixelSize;
    }
    return 1;
}

QFont font(const FontProperties& properties)
{
    const QString fontKey = key(properties);
    auto found = cache().constFind(fontKey);
    if (found != cache().constEnd())
        return found.value();
    QFont built = baseFont(properties.family());
    built.setPixelSize(fittedPixelSize(properties.family(), properties.size()));
    built.setWeight(QFont::Weight(properties.weight()));
    built.setStyle(properties.italic() ? QFont::StyleItalic : QFont::StyleNormal);
    built.setUnderline(properties.underline());
    built.setStyleStrategy(QFont::StyleStrategy(QFont::PreferMatch | QFont::PreferDevice));
    cache().insert(fontKey, built);
    return built;
}

QFontMetricsF metrics(const FontProperties& properties)
{
    return QFontMetricsF(font(properties));
}

int size()
{
    return int(cache().size());
}

} // namespace FontCache
