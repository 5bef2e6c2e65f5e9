#pragma once

#include "promotionexport.h"

#include <QString>

// A promotion kind of the product feed: products whose art names it fill promotion slots, lower
// priorities first. A retail kind counts only for a retail edition.
class PROMOTION_EXPORT PromoArt
{
public:
    PromoArt() = default;
    virtual ~PromoArt();

    QString art() const;
    void setArt(const QString& art);
    int prio() const;
    void setPrio(int prio);
    bool isHandel() const;
    void setHandel(bool handel);

private:
    QString m_art;
    int m_prio = 0;
    bool m_handel = false;
};
