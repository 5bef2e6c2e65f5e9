/*
 * Copies the quick-view section of a tax-case file into a map of 8-bit strings, from which getItem
 * answers without the file.
 */
#include "quickviewinfo.h"

#include "standintaxcasefile.h"
#include "yrnplatform.h"

bool QuickViewInfo::read(QIODevice* device)
{
    // Cleared before reading, so a failed read leaves no old items.
    m_items.clear();
    StandinTaxCaseFile file;
    if (!file.read(device))
        return false;
    const QMap<QString, QString> items = file.quickView();
    for (auto item = items.cbegin(); item != items.cend(); ++item)
        m_items[YRNPlatform::encode(item.key())] = YRNPlatform::encode(item.value());
    return true;
}

DataType QuickViewInfo::getItem(const std::string& key) const
{
    const auto found = m_items.find(key);
    if (found == m_items.end())
        return DataType();
    return DataType(found->second);
}
