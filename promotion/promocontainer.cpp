/*
 * Holds products, promotion kinds and exclusion lists, handed in as pointers, and answers two
 * queries over them. promos() takes the first matching products in feed order and then sorts them
 * by priority; crossSellingProducts() filters by slot, exclusion list, system, version, year and
 * art, then picks a selection that rotates with the clock. Both return pointers the container
 * still owns, so they dangle once deleteContents() has run.
 */
#include "promocontainer.h"

#include "productexcludes.h"
#include "promoart.h"
#include "promoproduct.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>

namespace {

// An empty art answers emptyAnswer; otherwise the arts are compared without regard to case.
bool artMatches(const PromoProduct* product, const QString& name, bool emptyAnswer)
{
    const QString art = product->art();
    // promos() passes true, so a product without an art never qualifies there;
    // crossSellingProducts() passes false, so it counts as a match.
    if (art.isEmpty())
        return !emptyAnswer;
    return art.toLower() == name.toLower();
}

bool systemMatches(const PromoProduct* product)
{
    const QString system = product->system();
    return system.isEmpty() || system == QLatin1String("WIN");
}

// An empty year, or no year asked for, answers !emptyAnswer.
bool yearMatches(const PromoProduct* product, int year, bool emptyAnswer)
{
    const QString productYear = product->year();
    if (productYear.isEmpty() || year <= 0)
        return !emptyAnswer;
    return productYear == QString::number(year);
}

bool versionMatches(const PromoProduct* product, const QString& version)
{
    const QString productVersion = product->version();
    // A product without a version is never taken by promos(), yet crossSellingProducts() never
    // skips it for its version.
    if (productVersion.isEmpty())
        return false;
    return productVersion.toLower() == version.toLower();
}

// count consecutive candidates from a start that changes once a second, continuing at the front.
QList<PromoProduct*> rotatingSelection(const QList<PromoProduct*>& candidates, int count)
{
    const qsizetype size = candidates.size();
    // Without this exit the modulo below would divide by zero.
    if (size == 0)
        return {};
    QRandomGenerator generator(static_cast<quint32>(QDateTime::currentSecsSinceEpoch()));
    const qsizetype start = generator.generate() % static_cast<quint32>(size);
    QList<PromoProduct*> result = candidates.mid(start, count);
    // With 5 candidates, start 3 and count 4, mid() yields indexes 3 and 4, and this adds 0 and 1.
    // The min prevents repeats: count 7 gives 3, 4, 0, 1, 2.
    if (result.size() < count)
        result += candidates.mid(0, std::min<qsizetype>(count, size) - result.size());
    return result;
}

} // namespace

PromoContainer::PromoContainer() = default;

PromoContainer::~PromoContainer() = default;

void PromoContainer::addProduct(PromoProduct* product)
{
    m_products.append(product);
}

void PromoContainer::addPromoArt(PromoArt* art)
{
    m_promoArts.append(art);
}

void PromoContainer::addProductExcludes(ProductExcludes* list, const QString& type)
{
    ProductExcludes* previous = m_excludes.value(type, nullptr);
    m_excludes.insert(type, list);
    // Nobody outside the container ever sees an exclusion list.
    if (previous != list)
        delete previous;
}

QList<PromoProduct*> PromoContainer::promos(int year, int count, const QString& version, bool retail) const
{
    // A count below 1 means no limit.
    if (count < 1)
        count = static_cast<int>(m_products.size());
    QList<PromoProduct*> taken;
    for (PromoProduct* product : m_products) {
        if (taken.size() >= count)
            break;
        const bool isCandidate = std::any_of(m_promoArts.cbegin(), m_promoArts.cend(), [&](const PromoArt* kind) {
            return (retail || !kind->isHandel()) && artMatches(product, kind->art(), true);
        });
        if (!isCandidate)
            continue;
        if (versionMatches(product, version) && systemMatches(product) && yearMatches(product, year, false))
            taken.append(product);
    }
    // Stable: products of equal priority keep their feed order.
    for (qsizetype j = 0; j + 1 < taken.size(); ++j) {
        // Moving the lower priority to position j shifts those between back by one: 2, 2, 1
        // becomes 1, 2, 2 with both 2s in their old order. A swap would reverse them.
        for (qsizetype i = j + 1; i < taken.size(); ++i) {
            if (productPrio(taken.at(i)) < productPrio(taken.at(j)))
                taken.move(i, j);
        }
    }
    return taken;
}

QList<PromoProduct*> PromoContainer::crossSellingProducts(
    int count, int year, const QString& version, const QString& slotId, const QString& excludeType) const
{
    const QString vlm = QStringLiteral("VLM");
    QList<PromoProduct*> candidates;
    for (PromoProduct* product : m_products) {
        if (!product->category().contains(slotId))
            continue;
        if (excludeProduct(product, excludeType))
            continue;
        if (!systemMatches(product))
            continue;
        // A given version drops products of that same version, and also VLM products when it
        // contains VLM itself; an empty version drops none.
        if (!version.isEmpty()) {
            if (versionMatches(product, version))
                continue;
            if (version.contains(vlm) && product->version().contains(vlm))
                continue;
        }
        if (!yearMatches(product, year, false))
            continue;
        if (!artMatches(product, QStringLiteral("Vollversion"), false))
            continue;
        candidates.append(product);
    }
    return rotatingSelection(candidates, count);
}

void PromoContainer::deleteContents()
{
    // The lists hold dangling pointers until cleared below; otherwise a second call would delete
    // them twice.
    qDeleteAll(m_products);
    qDeleteAll(m_promoArts);
    qDeleteAll(m_excludes);
    m_products.clear();
    m_promoArts.clear();
    m_excludes.clear();
}

bool PromoContainer::excludeProduct(PromoProduct* product, const QString& type) const
{
    // A type without a list excludes nothing.
    const ProductExcludes* list = m_excludes.value(type, nullptr);
    return list != nullptr && list->contains(product->id());
}

int PromoContainer::productPrio(PromoProduct* product) const
{
    const QString art = product->art();
    for (const PromoArt* kind : m_promoArts) {
        if (kind->art() == art)
            return kind->prio();
    }
    // An art without a kind of exactly that spelling gets 0 and so sorts ahead of positive
    // priorities.
    return 0;
}
