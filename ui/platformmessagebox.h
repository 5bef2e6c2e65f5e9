#pragma once

#include <QString>

#include <memory>

class QMessageBox;
class QObject;

// The platform layer's message boxes (CrossPlatformApi::messageBox) as Qt dialogs.
namespace PlatformMessageBox {

// The box the style asks for: its buttons in their order, its icon, its default button (none for
// styleNoDefaultButton: then Enter answers nothing), on the window of the owner when there is one.
std::unique_ptr<QMessageBox> create(const QString& text, const QString& caption, unsigned int style, QObject* owner);

// The platform answer for the button the box was closed with (QDialog::exec's result); a box
// closed without a button answers as a box nobody answered.
int answer(int execResult, unsigned int style);

} // namespace PlatformMessageBox
