#pragma once

#include "pagewrightglobal.h"

#include <QString>

class PrintItemMouseSensi;

namespace PeQt {

// The host's object behind the links of a page: it names a link's target for the tool tip and
// navigates there when the link is clicked. The target is handed back unchanged. Owned by the host.
class PAGEWRIGHT_EXPORT LinkResolver
{
public:
    virtual ~LinkResolver();
    virtual QString getToolTip(PrintItemMouseSensi* target) = 0;
    virtual void resolveLink(PrintItemMouseSensi* target) = 0;
};

} // namespace PeQt
