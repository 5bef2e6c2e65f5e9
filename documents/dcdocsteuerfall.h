#pragma once

#include "dcdocument.h"

// A tax case (docType 7): its kind of tax, its tax year (a text) and the path of its tax-case file.
class DcDocSteuerfall : public DcDocument
{
    Q_OBJECT

public:
    DcDocSteuerfall();

    // Reads "doc", then the object "docsteuerfall"; a missing object empties the three texts.
    bool fromJson(const QJsonObject& json) override;
    bool toJson(QJsonObject& json, int flags) override;

    QString steuerart() const { return m_steuerart; }
    void setSteuerart(const QString& steuerart);
    QString steuerjahr() const { return m_steuerjahr; }
    void setSteuerjahr(const QString& steuerjahr);
    QString filePath() const { return m_filePath; }
    void setFilePath(const QString& filePath);

private:
    QString m_steuerart;
    QString m_steuerjahr;
    QString m_filePath;
};
