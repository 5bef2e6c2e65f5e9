/*
 * Copies the data-file values of a tax-case file into a map, converting keys and values to code
 * page 1252 once so that lookups compare plain bytes.
 */
#include "yrndatafileinfo.h"

#include "standintaxcasefile.h"
#include "yrnplatform.h"

bool YRNDataFileInfo::readFile(const std::string& path)
{
    return readFile(YRNPlatform::decode(path));
}

bool YRNDataFileInfo::readFile(const QString& path)
{
    // Cleared before the read, so a failed read leaves no values of an earlier file.
    m_values.clear();
    StandinTaxCaseFile file;
    if (!file.readFile(path))
        return false;
    const QMap<QString, QString> values = file.dataFileInfo();
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        m_values[YRNPlatform::encode(value.key())] = YRNPlatform::encode(value.value());
    return true;
}

std::string YRNDataFileInfo::getStringValue(const std::string& key) const
{
    const auto found = m_values.find(key);
    if (found == m_values.end())
        return {};
    return found->second;
}
