#pragma once

#include "promotionexport.h"

#include <QList>
#include <QString>

// The product ids that one exclusion type keeps out of cross-selling slots, in feed order.
class PROMOTION_EXPORT ProductExcludes : public QList<QString>
{
public:
    explicit ProductExcludes(const QString& type);
    virtual ~ProductExcludes();

    QString type();
    void setType(const QString& type);

private:
    QString m_type;
};
