/*
 * Plain accessors that check nothing; a changed value takes effect at the next
 * PromoContainer::promos() call, which reads them afresh.
 */
#include "promoart.h"

PromoArt::~PromoArt() = default;

QString PromoArt::art() const
{
    return m_art;
}

void PromoArt::setArt(const QString& art)
{
    m_art = art;
}

int PromoArt::prio() const
{
    return m_prio;
}

void PromoArt::setPrio(int prio)
{
    m_prio = prio;
}

bool PromoArt::isHandel() const
{
    return m_handel;
}

void PromoArt::setHandel(bool handel)
{
    m_handel = handel;
}
