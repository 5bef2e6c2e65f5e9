/*
 * Translates between the platform layer's message box numbers and QMessageBox. create turns a
 * style into a box that is not shown yet; the caller runs it and hands the result, together with
 * the same style, to answer, which turns the pressed button back into a platform number. Both
 * directions go through standardButton, so they cannot disagree about which button stands for
 * which answer.
 */
#include "platformmessagebox.h"

#include "crossplatformapi.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace PlatformMessageBox {

namespace {

// A number without a case gives NoButton, which adds nothing when create combines the buttons.
QMessageBox::StandardButton standardButton(int answer)
{
    switch (answer) {
    case CrossPlatformApi::answerOk:
        return QMessageBox::Ok;
    case CrossPlatformApi::answerCancel:
        return QMessageBox::Cancel;
    case CrossPlatformApi::answerYes:
        return QMessageBox::Yes;
    case CrossPlatformApi::answerNo:
        return QMessageBox::No;
    case CrossPlatformApi::answerRetry:
        return QMessageBox::Retry;
    default:
        return QMessageBox::NoButton;
    }
}

QMessageBox::Icon icon(unsigned int style)
{
    switch (CrossPlatformApi::messageBoxIcon(style)) {
    case CrossPlatformApi::styleIconCritical:
        return QMessageBox::Critical;
    case CrossPlatformApi::styleIconQuestion:
        return QMessageBox::Question;
    case CrossPlatformApi::styleIconWarning:
        return QMessageBox::Warning;
    case CrossPlatformApi::styleIconInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

std::unique_ptr<QMessageBox> create(const QString& text, const QString& caption, unsigned int style, QObject* owner)
{
    // A null owner, or one that is no widget, gives a box without a parent.
    auto* ownerWidget = qobject_cast<QWidget*>(owner);
    auto box = std::make_unique<QMessageBox>(ownerWidget ? ownerWidget->window() : nullptr);
    box->setWindowTitle(caption);
    box->setText(text);
    box->setIcon(icon(style));
    QMessageBox::StandardButtons buttons;
    for (const int answer : CrossPlatformApi::messageBoxButtons(style))
        buttons |= standardButton(answer);
    box->setStandardButtons(buttons);
    const int defaultAnswer = CrossPlatformApi::messageBoxDefaultAnswer(style);
    if (defaultAnswer != 0) {
        box->setDefaultButton(standardButton(defaultAnswer));
    } else {
        // Neither a default button nor the focused one may take Enter.
        for (QAbstractButton* button : box->buttons()) {
            if (auto* pushButton = qobject_cast<QPushButton*>(button)) {
                pushButton->setAutoDefault(false);
                pushButton->setDefault(false);
            }
        }
    }
    return box;
}

// Walks the buttons the style offers and translates each one forward, so no reverse table is
// needed: a result of QMessageBox::Yes gives answerYes provided the style has that button.
int answer(int execResult, unsigned int style)
{
    for (const int answer : CrossPlatformApi::messageBoxButtons(style)) {
        if (execResult == standardButton(answer))
            return answer;
    }
    return CrossPlatformApi::unansweredMessageBoxAnswer(style);
}

} // namespace PlatformMessageBox
