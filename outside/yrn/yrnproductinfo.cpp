/*
 * Looks up values in the product's ini file, reading it on request and keeping only its path.
 */
#include "yrnproductinfo.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

YRNProductInfo::YRNProductInfo(const QString& programDirectory)
{
    // An empty folder must leave m_path empty, because QDir would take it as the current
    // directory.
    if (!programDirectory.isEmpty())
        m_path = QDir(programDirectory).filePath(fileName());
}

QString YRNProductInfo::fileName()
{
    return QStringLiteral("ProductInfo.ini");
}

QString YRNProductInfo::subTypeKey()
{
    return QStringLiteral("SubType");
}

QString YRNProductInfo::retailKey()
{
    return QStringLiteral("Retail");
}

QString YRNProductInfo::installationValue(const QString& key) const
{
    return value(QStringLiteral("Installation"), key);
}

QString YRNProductInfo::productValue(const QString& key) const
{
    return value(QStringLiteral("Product"), key);
}

QString YRNProductInfo::value(const QString& section, const QString& key) const
{
    if (m_path.isEmpty() || !QFileInfo(m_path).isFile())
        return QString();
    QSettings settings(m_path, QSettings::IniFormat);
    // QSettings addresses an ini entry as section and key joined by a slash, for example
    // "Installation/SubType".
    return settings.value(section + QLatin1Char('/') + key).toString();
}
