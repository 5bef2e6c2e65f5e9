/*
 * Stores one amount with its VAT rate, date, number and comment, and derives the gross, net and
 * tax figures on demand. The netto flag decides whether the stored amount is read as net or gross.
 * The setters ignore an equal value and otherwise call setModified(false); fromJson goes through
 * them, so loaded values meet the same checks.
 */
#include "dcdocbeleg.h"

#include "stringfunctions.h"

DcDocBeleg::DcDocBeleg()
    : DcDocument(DocTypeBeleg)
{ }

QString DcDocBeleg::searchText() const
{
    const QLocale& locale = StringFunctions::germanLocale();
    QString text = DcDocument::searchText();
    // The bar after each field keeps the end of one from running into the start of the next.
    text += m_number + QLatin1Char('|');
    text += m_belegDate.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('|');
    text += locale.toString(m_amount, 'f', 2) + QLatin1Char('|');
    text += locale.toString(m_vat, 'f', 0) + QLatin1Char('|');
    if (!m_comment.isEmpty())
        text += m_comment + QLatin1Char('|');
    return text;
}

bool DcDocBeleg::isUntouchedNew() const
{
    // The VAT rate, the netto flag and the comment do not count: a document with only those set
    // still passes as untouched.
    return m_amount == 0.0 && m_belegDate.isNull() && m_number.isEmpty() && !hasCustomName();
}

QDate DcDocBeleg::documentDate() const
{
    return m_belegDate;
}

bool DcDocBeleg::fromJson(const QJsonObject& json)
{
    if (!DcDocument::fromJson(json))
        return false;
    const QJsonObject beleg = json.value(QLatin1String("docbeleg")).toObject();
    if (beleg.isEmpty())
        return false;
    // Keys missing from the object read as empty text, 0 or false, so they reset the field instead
    // of keeping its old value.
    setNumber(beleg.value(QLatin1String("number")).toString());
    setBelegDate(QDate::fromString(beleg.value(QLatin1String("belegdate")).toString(), Qt::ISODate));
    setAmount(beleg.value(QLatin1String("amount")).toDouble());
    setVat(beleg.value(QLatin1String("vat")).toDouble());
    setNetto(beleg.value(QLatin1String("netto")).toBool());
    setComment(beleg.value(QLatin1String("comment")).toString());
    return true;
}

bool DcDocBeleg::toJson(QJsonObject& json, int flags)
{
    DcDocument::toJson(json, flags);
    QJsonObject beleg;
    beleg.insert(QLatin1String("number"), m_number);
    beleg.insert(QLatin1String("belegdate"), m_belegDate.isValid() ? m_belegDate.toString(Qt::ISODate) : QString(""));
    beleg.insert(QLatin1String("amount"), m_amount);
    beleg.insert(QLatin1String("vat"), m_vat);
    beleg.insert(QLatin1String("netto"), m_netto);
    beleg.insert(QLatin1String("comment"), m_comment);
    json.insert(QLatin1String("docbeleg"), beleg);
    return true;
}

void DcDocBeleg::setNumber(const QString& number)
{
    if (number == m_number)
        return;
    m_number = number;
    setModified(false);
}

void DcDocBeleg::setBelegDate(const QDate& date)
{
    if (date == m_belegDate)
        return;
    m_belegDate = date;
    setModified(false);
}

void DcDocBeleg::setAmount(double amount)
{
    if (amount == m_amount)
        return;
    m_amount = amount;
    setModified(false);
}

void DcDocBeleg::setVat(double vat)
{
    // The negated comparison also refuses NaN, for which vat >= 0.0 is false; a plain vat < 0.0
    // would let it through.
    if (!(vat >= 0.0) || vat == m_vat)
        return;
    m_vat = vat;
    setModified(false);
}

void DcDocBeleg::setNetto(bool netto)
{
    if (netto == m_netto)
        return;
    m_netto = netto;
    setModified(false);
}

void DcDocBeleg::setComment(const QString& comment)
{
    if (comment == m_comment)
        return;
    m_comment = comment;
    setModified(false);
}

double DcDocBeleg::grossAmount() const
{
    const double rate = m_vat / 100.0;
    // At a rate of 19, a net 100 gives 100 * 1.19 = 119.
    return m_netto ? m_amount * (rate + 1.0) : m_amount;
}

double DcDocBeleg::netAmount() const
{
    const double rate = m_vat / 100.0;
    // At a rate of 19, a gross 119 gives 119 / 1.19 = 100. Since setVat refuses negative rates, it
    // cannot bring the divisor to zero with -100.
    return m_netto ? m_amount : m_amount / (rate + 1.0);
}

double DcDocBeleg::vatAmount() const
{
    const double rate = m_vat / 100.0;
    // A gross amount is first reduced to net: 119 / 1.19 * 0.19 = 19. The result is not rounded.
    return m_netto ? m_amount * rate : m_amount / (rate + 1.0) * rate;
}

bool DcDocBeleg::hasCustomName() const
{
    // The default name counts as no name, but only in this exact spelling and case.
    return !name().isEmpty() && name() != QLatin1String("Neuer Beleg");
}
