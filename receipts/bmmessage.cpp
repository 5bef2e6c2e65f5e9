#include "bmmessage.h"

#include "stringfunctions.h"

#include <QWidget>

namespace BMMessage {

int show(QWidget* owner, const QString& title, const QString& text, unsigned int style)
{
    const std::string caption = StringFunctions::toCp1252(title);
    const std::string message = StringFunctions::toCp1252(text);
    return CrossPlatformApi::messageBox(message.c_str(), caption.c_str(), style, owner);
}

} // namespace BMMessage
