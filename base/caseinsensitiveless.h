#pragma once

#include <QString>

// Orders names the way settings files compare them: two names that differ only in letter case are
// the same entry. A null and an empty name are the same entry too.
struct CaseInsensitiveLess
{
    bool operator()(const QString& left, const QString& right) const
    {
        return QString::compare(left, right, Qt::CaseInsensitive) < 0;
    }
};
