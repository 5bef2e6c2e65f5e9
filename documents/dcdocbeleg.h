#pragma once

#include "dcdocument.h"

#include <QDate>

// A receipt (docType 3): number, date, amount, VAT rate in percent, whether the amount is net, and a
// comment.
class DcDocBeleg : public DcDocument
{
    Q_OBJECT

public:
    DcDocBeleg();

    // The base text followed by number, date, amount, rate and, when there is one, the comment,
    // each closed by "|".
    QString searchText() const override;
    // A new receipt nobody filled in: no amount, date or number, and no name but "Neuer Beleg".
    bool isUntouchedNew() const override;
    QDate documentDate() const override;
    // Reads "doc", then the object "docbeleg" through the setters; false when it is missing.
    bool fromJson(const QJsonObject& json) override;
    bool toJson(QJsonObject& json, int flags) override;

    QString number() const { return m_number; }
    void setNumber(const QString& number);
    QDate belegDate() const { return m_belegDate; }
    void setBelegDate(const QDate& date);
    double amount() const { return m_amount; }
    // A NaN on either side counts as a change.
    void setAmount(double amount);
    double vat() const { return m_vat; }
    // Negative and NaN rates are ignored.
    void setVat(double vat);
    bool netto() const { return m_netto; }
    void setNetto(bool netto);
    QString comment() const { return m_comment; }
    void setComment(const QString& comment);

    double grossAmount() const;
    double netAmount() const;
    double vatAmount() const;
    bool hasCustomName() const;

private:
    QString m_number;
    QDate m_belegDate;
    double m_amount = 0.0;
    double m_vat = 0.0;
    bool m_netto = false;
    QString m_comment;
};
