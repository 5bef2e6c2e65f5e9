#pragma once

#include "promotionexport.h"

#include <QList>
#include <QMap>
#include <QString>

class PromoArt;
class PromoProduct;
class ProductExcludes;

// The products, promotion kinds and exclusion lists of one product feed, and the selections for the
// caller's offer slots. The container holds raw pointers and does not free them: product pointers
// handed to the caller stay valid after the container is gone (see PromoManager). Whoever builds a
// container that is never handed out frees its records with deleteContents.
class PROMOTION_EXPORT PromoContainer
{
public:
    PromoContainer();
    virtual ~PromoContainer();

    void addProduct(PromoProduct* product);
    void addPromoArt(PromoArt* art);
    // Stores the list under the type; a list stored before under the same type is freed.
    void addProductExcludes(ProductExcludes* list, const QString& type);

    // Products for a promotion slot: of a promotion kind (retail kinds only when retail), of the
    // installed sub-type, system and year; at most count of them (count < 1: all), taken in feed
    // order and then sorted by the priority of their kind.
    QList<PromoProduct*> promos(int year, int count, const QString& version, bool retail) const;
    // Up to count full-version products whose category names the slot, not excluded by the
    // exclusion type and not of the installed sub-type, starting at a position that changes every
    // second.
    QList<PromoProduct*> crossSellingProducts(
        int count, int year, const QString& version, const QString& slotId, const QString& excludeType) const;

    // Frees every product, kind and exclusion list and empties the container.
    void deleteContents();

private:
    bool excludeProduct(PromoProduct* product, const QString& type) const;
    int productPrio(PromoProduct* product) const;

    QList<PromoArt*> m_promoArts;
    QList<PromoProduct*> m_products;
    QMap<QString, ProductExcludes*> m_excludes;
};
