#pragma once

#include "renderunit.h"

#include <QList>

namespace PeQt {

// The render units of one print job, with the A3 flag. Copies share the list as Qt lists do.
class PAGEWRIGHT_EXPORT PrintJobData
{
public:
    PrintJobData();
    PrintJobData(const PrintJobData& other);
    PrintJobData& operator=(const PrintJobData& other);
    virtual ~PrintJobData();

    void append(const RenderUnit& unit);
    void clear();
    const QList<RenderUnit>& getRenderUnitList() const { return m_units; }
    size_t size() const { return size_t(m_units.size()); }
    bool isA3Print() const { return m_a3Print; }
    void setA3Print(bool a3Print);

private:
    QList<RenderUnit> m_units;
    bool m_a3Print;
};

} // namespace PeQt
