/*
 * Reads product modes from an ini file or ini text and answers lookups on them. load() fills the
 * list that the other members search, and it drops sections without a suffix, so a stored mode has
 * both key and suffix. The single lookups go through findMode(), where a miss is a ModeInfo with
 * empty strings rather than an error; callers test for that. fileFilter() and modesForFilter()
 * translate between suffix lists, file-dialog filters and mode keys.
 */
#include "modeinfos.h"

#include "directorysymbols.h"
#include "inifile.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QString& modeInfosSection()
{
    static const QString section = QStringLiteral("ModeInfos");
    return section;
}

// The member pointer selects the field to compare, so one loop serves key, name and suffix. An
// empty value can match only a name, because load() stores no mode with an empty key or suffix.
template<typename Field> ModeInfo findMode(const QList<ModeInfo>& modes, const QString& value, Field field)
{
    for (const ModeInfo& info : modes) {
        if (QString::compare(info.*field, value, Qt::CaseInsensitive) == 0)
            return info;
    }
    return {};
}

} // namespace

ModeInfos::ModeInfos(const QString& source, bool fromString, QObject* parent)
    : QObject(parent)
{
    // The result is dropped here; after a failed load the list of modes is empty.
    load(source, fromString);
}

QString ModeInfos::iniFileName(const QString& productYear, bool bare)
{
    const QString year = productYear.isEmpty() ? DirectorySymbols::symbol(QStringLiteral("PRODUCT_YEAR")) : productYear;
    const QString name = QStringLiteral("ModeInfos_%1.ini").arg(year);
    if (bare)
        return name;
    return DirectorySymbols::applicationPath(name);
}

bool ModeInfos::isFilterString(const QString& text)
{
    return text.contains(QLatin1Char('*'));
}

bool ModeInfos::load(const QString& source, bool fromString)
{
    // Cleared before the file check, so a failed load leaves no modes of an earlier source behind.
    m_modes.clear();
    m_taxFolderPrefix.clear();
    if (!fromString && !QFileInfo::exists(source))
        return false;

    IniFile ini;
    if (fromString)
        ini.loadFromString(source);
    else
        ini.setPath(source);

    // "A,,B" gives the keys A and B. The parts are not trimmed: a blank after a comma becomes part
    // of the key and of the section name looked up below.
    const QStringList keys = ini.getString(modeInfosSection(), QStringLiteral("Modes"), QString())
                                 .split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QString productYear = ini.getString(modeInfosSection(), QStringLiteral("ProductYear"), QString());
    // Kept even when no mode follows and the result is false.
    m_taxFolderPrefix = ini.getString(modeInfosSection(), QStringLiteral("TaxFolderPrefix"), QString());

    for (const QString& key : keys) {
        ModeInfo info;
        info.mode = key;
        info.productYear = productYear;
        info.name = ini.getString(key, QStringLiteral("Name"), QString());
        info.description = ini.getString(key, QStringLiteral("Description"), QString());
        info.suffix = ini.getString(key, QStringLiteral("Suffix"), QString());
        // A mode without these entries names itself as the one to convert from.
        info.convertFromPreviousVersion = ini.getString(key, QStringLiteral("ConvertFromPreviousVersion"), key);
        info.convertFromSameVersion = ini.getString(key, QStringLiteral("ConvertFromSameVersion"), key);
        if (info.mode.isEmpty() || info.suffix.isEmpty())
            continue;
        m_modes.append(info);
    }
    return !m_modes.isEmpty();
}

QList<ModeInfo> ModeInfos::modes() const
{
    return m_modes;
}

QList<ModeInfo> ModeInfos::modes(const QStringList& filter) const
{
    if (filter.isEmpty())
        return m_modes;
    QList<ModeInfo> result;
    for (const ModeInfo& info : m_modes) {
        // The result keeps the order of the ini, not that of the filter. A filter with only
        // unknown keys gives an empty list, unlike an empty filter.
        if (filter.contains(info.mode, Qt::CaseInsensitive))
            result.append(info);
    }
    return result;
}

ModeInfo ModeInfos::modeInfo(const QString& mode) const
{
    return findMode(m_modes, mode, &ModeInfo::mode);
}

ModeInfo ModeInfos::modeInfoByName(const QString& name) const
{
    return findMode(m_modes, name, &ModeInfo::name);
}

ModeInfo ModeInfos::modeInfoBySuffix(const QString& suffix) const
{
    return findMode(m_modes, suffix, &ModeInfo::suffix);
}

QString ModeInfos::modeForSuffix(const QString& suffix) const
{
    const ModeInfo info = modeInfoBySuffix(suffix);
    if (info.mode.isEmpty() || info.suffix.isEmpty())
        return QString();
    return info.mode;
}

QString ModeInfos::suffixForMode(const QString& mode) const
{
    return modeInfo(mode).suffix;
}

bool ModeInfos::isKnownSuffix(const QString& suffix) const
{
    return !modeForSuffix(suffix).isEmpty();
}

bool ModeInfos::isKnownMode(const QString& mode) const
{
    if (mode.isEmpty())
        return false;
    const ModeInfo info = modeInfo(mode);
    return !info.mode.isEmpty() && !info.suffix.isEmpty();
}

QString ModeInfos::taxFolderPrefix() const
{
    return m_taxFolderPrefix;
}

QString ModeInfos::fileFilter(const QString& text) const
{
    if (isFilterString(text))
        return text;
    QString filter;
    const QStringList suffixes = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& suffix : suffixes) {
        const ModeInfo info = modeInfoBySuffix(suffix);
        if (info.mode.isEmpty() || info.suffix.isEmpty())
            continue;
        // The suffix is written as the ini spells it. With "abc" known under the name Alpha,
        // "ABC,zzz" gives "Alpha (*.abc)|*.abc||"; if no suffix is known, only "|" remains.
        filter += QStringLiteral("%1 (*.%2)|*.%2|").arg(info.name, info.suffix);
    }
    filter += QLatin1Char('|');
    return filter;
}

QStringList ModeInfos::modesForFilter(const QString& text) const
{
    QStringList suffixes;
    if (text.contains(QLatin1Char('*'))) {
        // Captures what stands between "|*." and the next bar. In "Alpha (*.abc)|*.abc|" the part
        // in brackets does not match, as no bar precedes its star, so "abc" is found once.
        static const QRegularExpression pattern(QStringLiteral("\\.*\\|\\*\\.([^\\|]*)\\|"));
        // The added bars close a last pattern that ends without one, as in "Alpha|*.abc".
        const QString scanned = text + QStringLiteral("||");
        auto matches = pattern.globalMatch(scanned);
        while (matches.hasNext())
            suffixes.append(matches.next().captured(1));
    } else {
        suffixes = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    }

    QStringList result;
    for (const QString& suffix : suffixes) {
        const ModeInfo info = modeInfoBySuffix(suffix);
        // Unknown suffixes are skipped. Order and duplicates stay: "abc,abc" gives the same key
        // twice.
        if (!info.mode.isEmpty() && !info.suffix.isEmpty())
            result.append(info.mode);
    }
    return result;
}
