/*
 * Adds the three texts of a tax case to the base document and carries them through JSON in an
 * object of their own beside "doc"; each setter stores a changed text before setModified emits, so
 * listeners read the new value.
 */
#include "dcdocsteuerfall.h"

DcDocSteuerfall::DcDocSteuerfall()
    : DcDocument(DocTypeSteuerfall)
{ }

bool DcDocSteuerfall::fromJson(const QJsonObject& json)
{
    // When the base refuses "doc", the three texts stay as they were.
    if (!DcDocument::fromJson(json))
        return false;
    const QJsonObject steuerfall = json.value(QLatin1String("docsteuerfall")).toObject();
    // The base has already stored the modification time and sync flag, so a changed text here sets
    // both anew unless setReadingStoredValues is on.
    setFilePath(steuerfall.value(QLatin1String("filepath")).toString());
    setSteuerart(steuerfall.value(QLatin1String("steuerart")).toString());
    setSteuerjahr(steuerfall.value(QLatin1String("steuerjahr")).toString());
    return true;
}

bool DcDocSteuerfall::toJson(QJsonObject& json, int flags)
{
    DcDocument::toJson(json, flags);
    QJsonObject steuerfall;
    steuerfall.insert(QLatin1String("filepath"), m_filePath);
    steuerfall.insert(QLatin1String("steuerart"), m_steuerart);
    steuerfall.insert(QLatin1String("steuerjahr"), m_steuerjahr);
    json.insert(QLatin1String("docsteuerfall"), steuerfall);
    return true;
}

void DcDocSteuerfall::setSteuerart(const QString& steuerart)
{
    if (steuerart == m_steuerart)
        return;
    m_steuerart = steuerart;
    setModified(false);
}

void DcDocSteuerfall::setSteuerjahr(const QString& steuerjahr)
{
    if (steuerjahr == m_steuerjahr)
        return;
    m_steuerjahr = steuerjahr;
    setModified(false);
}

void DcDocSteuerfall::setFilePath(const QString& filePath)
{
    if (filePath == m_filePath)
        return;
    m_filePath = filePath;
    setModified(false);
}
