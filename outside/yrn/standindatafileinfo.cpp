/*
 * Keeps the file-information values of a tax-case file as a list of 8-bit pairs. readFile fills
 * it, and the getters search it by key or index, so they need a successful readFile first.
 */
#include "standindatafileinfo.h"

#include "standintaxcasefile.h"
#include "yrnplatform.h"

#include <limits>
#include <stdexcept>

bool StandinDataFileInfo::readFile(const char* path)
{
    m_values.clear();
    if (!path)
        return false;
    StandinTaxCaseFile file;
    if (!file.readFile(YRNPlatform::decode(path)))
        return false;
    const QMap<QString, QString> values = file.dataFileInfo();
    for (auto value = values.cbegin(); value != values.cend(); ++value) {
        // Stops at 65535 values, since getValueCount would turn 65536 into 0.
        if (m_values.size() == std::numeric_limits<unsigned short>::max())
            break;
        m_values.emplace_back(YRNPlatform::encode(value.key()), YRNPlatform::encode(value.value()));
    }
    return true;
}

std::string StandinDataFileInfo::getStringValue(const std::string& key)
{
    for (const auto& [name, value] : m_values) {
        if (name == key)
            return value;
    }
    // A missing key gives this text, while getIntValue throws.
    return "INVALID";
}

int StandinDataFileInfo::getIntValue(const std::string& key)
{
    for (const auto& [name, value] : m_values) {
        if (name != key)
            continue;
        bool ok = false;
        // Spaces around the number are allowed: " 42 " gives 42, but "12a" throws.
        const int number = QString::fromLatin1(value).trimmed().toInt(&ok);
        if (!ok)
            throw std::invalid_argument("value is no number: " + key);
        return number;
    }
    throw std::out_of_range("no such key: " + key);
}

unsigned short StandinDataFileInfo::getValueCount()
{
    return static_cast<unsigned short>(m_values.size());
}

std::string StandinDataFileInfo::getKeyAt(unsigned short index)
{
    // An index past the end gives an empty key.
    if (index >= m_values.size())
        return {};
    return m_values[index].first;
}
