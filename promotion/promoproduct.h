#pragma once

#include "promotionexport.h"

#include <QString>

// One offered product of the product feed. The queries read category, id, art, system, version and
// year; the other fields are carried for the caller.
class PROMOTION_EXPORT PromoProduct
{
public:
    PromoProduct() = default;
    virtual ~PromoProduct();

    QString title() const;
    void setTitle(const QString& title);
    QString id() const;
    void setId(const QString& id);
    QString category() const;
    void setCategory(const QString& category);
    QString url() const;
    void setUrl(const QString& url);
    QString imageUrl() const;
    void setImageUrl(const QString& imageUrl);
    QString art() const;
    void setArt(const QString& art);
    QString type() const;
    void setType(const QString& type);
    QString system() const;
    void setSystem(const QString& system);
    QString version() const;
    void setVersion(const QString& version);
    QString year() const;
    void setYear(const QString& year);
    int displayOrder() const;
    void setDisplayOrder(int displayOrder);

    // By display order.
    bool operator<(const PromoProduct& other) const;

private:
    QString m_title;
    QString m_id;
    QString m_category;
    QString m_url;
    QString m_imageUrl;
    QString m_art;
    QString m_type;
    QString m_system;
    QString m_version;
    QString m_year;
    int m_displayOrder = 10000;
};
