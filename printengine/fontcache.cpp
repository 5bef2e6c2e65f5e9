#include "fontcache.h"

#include <QFontMetrics>
#include <QHash>

#include <utility>

FontProperties::FontProperties(const QString& family, int size, int weight, bool italic, bool underline)
    : m_family(family)
    , m_size(size)
    , m_weight(weight)
    , m_italic(italic)
    , m_underline(underline)
{ }

namespace {

// All that a font is built from: one font for each different key() of the properties. A lookup
// compares these fields; it builds no key text for each of the many texts of a printout.
struct FontFields
{
    QString family;
    int size;
    int weight;
    bool italic;
    bool underline;

    bool operator==(const FontFields& other) const = default;
};

size_t qHash(const FontFields& fields, size_t seed = 0)
{
    return qHashMulti(seed, fields.family, fields.size, fields.weight, fields.italic, fields.underline);
}

QHash<FontFields, QFont>& cache()
{
    static QHash<FontFields, QFont> fonts;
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
    FontFields fields { properties.family(), properties.size(), properties.weight(), properties.italic(),
        properties.underline() };
    auto found = cache().constFind(fields);
    if (found != cache().constEnd())
        return found.value();
    QFont built = baseFont(properties.family());
    built.setPixelSize(fittedPixelSize(properties.family(), properties.size()));
    built.setWeight(QFont::Weight(properties.weight()));
    built.setStyle(properties.italic() ? QFont::StyleItalic : QFont::StyleNormal);
    built.setUnderline(properties.underline());
    built.setStyleStrategy(QFont::StyleStrategy(QFont::PreferMatch | QFont::PreferDevice));
    cache().insert(std::move(fields), built);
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
