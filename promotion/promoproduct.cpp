/*
 * Keeps the fields of one offered product exactly as they were set: the setters neither check nor
 * convert, so year and version stay plain text and an unset string reads back empty. Only the
 * display order takes part in comparisons.
 */
#include "promoproduct.h"

PromoProduct::~PromoProduct() = default;

QString PromoProduct::title() const
{
    return m_title;
}

void PromoProduct::setTitle(const QString& title)
{
    m_title = title;
}

QString PromoProduct::id() const
{
    return m_id;
}

void PromoProduct::setId(const QString& id)
{
    m_id = id;
}

QString PromoProduct::category() const
{
    return m_category;
}

void PromoProduct::setCategory(const QString& category)
{
    m_category = category;
}

QString PromoProduct::url() const
{
    return m_url;
}

void PromoProduct::setUrl(const QString& url)
{
    m_url = url;
}

QString PromoProduct::imageUrl() const
{
    return m_imageUrl;
}

void PromoProduct::setImageUrl(const QString& imageUrl)
{
    m_imageUrl = imageUrl;
}

QString PromoProduct::art() const
{
    return m_art;
}

void PromoProduct::setArt(const QString& art)
{
    m_art = art;
}

QString PromoProduct::type() const
{
    return m_type;
}

void PromoProduct::setType(const QString& type)
{
    m_type = type;
}

QString PromoProduct::system() const
{
    return m_system;
}

void PromoProduct::setSystem(const QString& system)
{
    m_system = system;
}

QString PromoProduct::version() const
{
    return m_version;
}

void PromoProduct::setVersion(const QString& version)
{
    m_version = version;
}

QString PromoProduct::year() const
{
    return m_year;
}

void PromoProduct::setYear(const QString& year)
{
    m_year = year;
}

int PromoProduct::displayOrder() const
{
    return m_displayOrder;
}

void PromoProduct::setDisplayOrder(int displayOrder)
{
    m_displayOrder = displayOrder;
}

bool PromoProduct::operator<(const PromoProduct& other) const
{
    // A strict comparison: two products with the same display order are equivalent whatever their
    // ids, so neither is less than the other. An order of 5 comes before an untouched product's
    // 10000. Lists of product pointers need a comparator that dereferences, as comparing pointers
    // never gets here.
    return m_displayOrder < other.m_displayOrder;
}
