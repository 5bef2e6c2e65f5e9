// ctest-labels: widget
// The platform's message boxes as Qt dialogs: buttons, icon, default button and owner window as the
// style asks, and Enter answering nothing where no button is the default.
#include "crossplatformapi.h"
#include "platformmessagebox.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

using namespace CrossPlatformApi;

// Builds message boxes from style flags and compares them with what the flags ask for, without
// running a modal loop. PlatformMessageBox::create() makes the box, and
// PlatformMessageBox::answer() turns the code of a pressed button, or -1 for none, into the answer
// for that style. Two tests only inspect a box that is never shown. The Enter test shows one on a
// real window, because key handling depends on an active window and on focus.
class TestPlatformMessageBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void boxAsTheStyleAsks_data();
    void boxAsTheStyleAsks();
    void shownOnTheOwnersWindow();
    void enterAnswersOnlyWithADefaultButton_data();
    void enterAnswersOnlyWithADefaultButton();
};

// The Qt enums travel as int, so the columns need no meta-type of their own. In the rows without a
// default flag the first button, Ok or Yes, is the default.
void TestPlatformMessageBox::boxAsTheStyleAsks_data()
{
    QTest::addColumn<unsigned int>("style");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton");
    QTest::newRow("information") << styleIconInformation << int(QMessageBox::Information) << int(QMessageBox::Ok)
                                 << int(QMessageBox::Ok);
    QTest::newRow("question") << (styleIconQuestion | styleYesNo) << int(QMessageBox::Question)
                              << int(QMessageBox::Yes | QMessageBox::No) << int(QMessageBox::Yes);
    // The flag only removes the default; the icon and the buttons stay as in the row before.
    QTest::newRow("question without default")
        << (styleIconQuestion | styleYesNo | styleNoDefaultButton) << int(QMessageBox::Question)
        << int(QMessageBox::Yes | QMessageBox::No) << int(QMessageBox::NoButton);
    QTest::newRow("warning yes cancel") << (styleIconWarning | styleYesCancel) << int(QMessageBox::Warning)
                                        << int(QMessageBox::Yes | QMessageBox::Cancel) << int(QMessageBox::Yes);
    QTest::newRow("critical") << styleIconCritical << int(QMessageBox::Critical) << int(QMessageBox::Ok)
                              << int(QMessageBox::Ok);
    QTest::newRow("plain yes no cancel") << styleYesNoCancel << int(QMessageBox::NoIcon)
                                         << int(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)
                                         << int(QMessageBox::Yes);
    // The second button counts in the order of the style's name, so for Ok and Cancel it is
    // Cancel.
    QTest::newRow("second button default") << (styleOkCancel | styleDefaultButton2) << int(QMessageBox::NoIcon)
                                           << int(QMessageBox::Ok | QMessageBox::Cancel) << int(QMessageBox::Cancel);
}

void TestPlatformMessageBox::boxAsTheStyleAsks()
{
    QFETCH(unsigned int, style);
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(int, defaultButton);
    const std::unique_ptr<QMessageBox> box
        = PlatformMessageBox::create(QStringLiteral("Text"), QStringLiteral("Titel"), style, nullptr);
    QCOMPARE(box->windowTitle(), QStringLiteral("Titel"));
    QCOMPARE(box->text(), QStringLiteral("Text"));
    QCOMPARE(int(box->icon()), icon);
    QCOMPARE(int(box->standardButtons()), buttons);
    // defaultButton() is null when there is none, and standardButton() is asked only for a real
    // button; null is compared as NoButton.
    QCOMPARE(box->defaultButton() ? int(box->standardButton(box->defaultButton())) : int(QMessageBox::NoButton),
        defaultButton);
    QVERIFY(!box->parentWidget());
    // Every button answers its own code; closing without a button answers as nobody did.
    QList<int> answers;
    for (QAbstractButton* button : box->buttons())
        answers.append(PlatformMessageBox::answer(int(box->standardButton(button)), style));
    QList<int> expected = messageBoxButtons(style);
    // The order of buttons() need not match that of messageBoxButtons(), so both lists are sorted.
    // Comparing them still finds a missing, extra or doubled answer.
    std::sort(answers.begin(), answers.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(answers, expected);
    // -1 stands for a box that ended without a button.
    QCOMPARE(PlatformMessageBox::answer(-1, style), unansweredMessageBoxAnswer(style));
}

void TestPlatformMessageBox::shownOnTheOwnersWindow()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* page = new QWidget(&window);
    layout->addWidget(page);
    // The box is a child of the window but is also held by a unique_ptr. It is declared after the
    // window and therefore destroyed first, which takes it off the window's list of children and
    // avoids a second delete.
    const std::unique_ptr<QMessageBox> onPage
        = PlatformMessageBox::create(QStringLiteral("Text"), QStringLiteral("Titel"), styleOk, page);
    // The owner is a page inside the window; the box must belong to the top-level window around
    // it.
    QCOMPARE(onPage->parentWidget(), &window);
    QVERIFY(onPage->isWindow());
    // An owner that is no widget gives no window.
    QObject plain;
    const std::unique_ptr<QMessageBox> free
        = PlatformMessageBox::create(QStringLiteral("Text"), QStringLiteral("Titel"), styleOk, &plain);
    QVERIFY(!free->parentWidget());
}

void TestPlatformMessageBox::enterAnswersOnlyWithADefaultButton_data()
{
    QTest::addColumn<unsigned int>("style");
    QTest::addColumn<bool>("enterAnswers");
    QTest::newRow("question with default") << (styleIconQuestion | styleYesNo) << true;
    QTest::newRow("question without default") << (styleIconQuestion | styleYesNo | styleNoDefaultButton) << false;
}

// Sends both Return and Enter. With a default button the first key already answers Yes; without
// one the box must survive both and still accept a click.
void TestPlatformMessageBox::enterAnswersOnlyWithADefaultButton()
{
    QFETCH(unsigned int, style);
    QFETCH(bool, enterAnswers);
    QWidget window;
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const std::unique_ptr<QMessageBox> box
        = PlatformMessageBox::create(QStringLiteral("Wirklich löschen?"), QStringLiteral("Löschen"), style, &window);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    box->activateWindow();
    // Keyboard focus is settled only once the window is active, and activation may arrive late, so
    // this waits for it.
    QTRY_VERIFY(box->isActiveWindow());
    QTest::keyClick(box.get(), Qt::Key_Return);
    // Enter goes to the focused widget, since a focused button could react to it by itself. If
    // nothing has the focus, the box gets the key.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box.get(), Qt::Key_Enter);
    if (enterAnswers) {
        QVERIFY(!box->isVisible());
        // result() holds the code of the standard button, which answer() translates for the style.
        QCOMPARE(PlatformMessageBox::answer(box->result(), style), answerYes);
        return;
    }
    QVERIFY(box->isVisible());
    // Shows that the box was merely waiting: a click on No still closes it and gives that answer.
    box->button(QMessageBox::No)->click();
    QVERIFY(!box->isVisible());
    QCOMPARE(PlatformMessageBox::answer(box->result(), style), answerNo);
}

QTEST_MAIN(TestPlatformMessageBox)
#include "tst_platformmessagebox.moc"
