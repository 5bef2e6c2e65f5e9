// ctest-labels: widget
#include "qivcalendarview.h"
#include "qivdateedit.h"
#include "uitesthelpers.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <memory>

namespace {

QLineEdit* lineEditOf(QIVDateEdit& edit)
{
    return edit.findChild<QLineEdit*>(QStringLiteral("QIVDateLineEdit"));
}

QDialog* popupOf(QWidget& owner)
{
    return owner.findChild<QDialog*>(QStringLiteral("PopupCalendar"));
}

QIVCalendarView* calendarOf(QWidget& owner)
{
    return owner.findChild<QIVCalendarView*>();
}

// Types the text into the field and confirms it with Return.
void typeAndConfirm(QIVDateEdit& edit, const QString& text)
{
    QLineEdit* lineEdit = lineEditOf(edit);
    lineEdit->clear();
    QTest::keyClicks(lineEdit, text);
    QTest::keyClick(lineEdit, Qt::Key_Return);
}

// The bounding box of the pixels of exactly this colour; a null rectangle when there are none.
QRect areaOf(const QImage& image, const QColor& color)
{
    QRect area;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == color)
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

// A calendar on a line edit, in its own owner window.
struct CalendarFixture
{
    explicit CalendarFixture(bool singleYear = false, const QString& text = QString())
        : owner(std::make_unique<QWidget>())
        , lineEdit(new QLineEdit(owner.get()))
        , view(new QIVCalendarView(lineEdit, owner.get(), text, singleYear))
    { }
    QDialog* popup() const { return popupOf(*owner); }

    std::unique_ptr<QWidget> owner;
    QLineEdit* lineEdit;
    QIVCalendarView* view;
};

} // namespace

class TestQIVDateEdit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void buildsFieldButtonAndHiddenPopup();
    void normalizesConfirmedText_data();
    void normalizesConfirmedText();
    void settersFillFieldAndAlwaysSignal();
    void textThatIsNoDateKeepsHeldDate_data();
    void textThatIsNoDateKeepsHeldDate();
    void rejectedTextTipOutlastsFocusChange();
    void anotherDateWithdrawsTheTipOnScreen();
    void tipGoesOnceTheFieldHoldsADate_data();
    void tipGoesOnceTheFieldHoldsADate();
    void tipStaysOverItsField();
    void tipFollowsItsField();
    void popupShowsFieldDateAndReturnWritesIt_data();
    void popupShowsFieldDateAndReturnWritesIt();
    void escapeAndOutsideClickKeepField();
    void rowsFollowMonth_data();
    void rowsFollowMonth();
    void keysMoveSelection_data();
    void keysMoveSelection();
    void navigationButtonsAndSingleYearMode();
    void clicksHitThePaintedCell();
    void stylePropertiesColourCells();
    void invalidDatesShowToday();
    void lineEditMayGoFirst();
};

void TestQIVDateEdit::initTestCase()
{
    QApplication::setStyle(QStringLiteral("Fusion"));
}

void TestQIVDateEdit::buildsFieldButtonAndHiddenPopup()
{
    QIVDateEdit edit;
    QLineEdit* lineEdit = lineEditOf(edit);
    QVERIFY(lineEdit);
    auto* button = edit.findChild<QPushButton*>(QStringLiteral("OpenCalendarButton"));
    QVERIFY(button);
    QCOMPARE(button->toolTip(), QStringLiteral("Kalender einblenden"));
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    QVERIFY(button->isVisibleTo(&edit));
    QCOMPARE(edit.focusProxy(), lineEdit);
    QVERIFY(popupOf(edit));
    QVERIFY(!popupOf(edit)->isVisible());
    edit.setPlaceholderText(QStringLiteral("TT.MM.JJJJ"));
    QCOMPARE(lineEdit->placeholderText(), QStringLiteral("TT.MM.JJJJ"));

    // A button style hides the button.
    std::unique_ptr<QStyle> style(QStyleFactory::create(QStringLiteral("Fusion")));
    QIVDateEdit styled(nullptr, style.get());
    auto* styledButton = styled.findChild<QPushButton*>(QStringLiteral("OpenCalendarButton"));
    QVERIFY(!styledButton->isVisibleTo(&styled));
    QCOMPARE(styledButton->style(), style.get());
}

void TestQIVDateEdit::normalizesConfirmedText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("commas, two-digit year") << "3,4,25"
                                            << "03.04.2025";
    QTest::newRow("two-digit year, full day and month") << "31.12.99"
                                                        << "31.12.2099";
    QTest::newRow("leap day of a two-digit year") << "29.2.00"
                                                  << "29.02.2000";
    QTest::newRow("dashes") << "03-04-2025"
                            << "03.04.2025";
    QTest::newRow("year first with slashes") << "2025/04/03"
                                             << "03.04.2025";
    QTest::newRow("backslashes") << "3\\4\\2025"
                                 << "03.04.2025";
    QTest::newRow("blanks around") << "  3.4.2025  "
                                   << "03.04.2025";
    QTest::newRow("full form") << "28.02.2024"
                               << "28.02.2024";
    QTest::newRow("no such day") << "31.02.2025"
                                 << "";
    QTest::newRow("no such month") << "12.13.2025"
                                   << "";
    QTest::newRow("no date") << "morgen"
                             << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestQIVDateEdit::normalizesConfirmedText()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QIVDateEdit edit;
    QSignalSpy emptySet(&edit, &QIVDateEdit::emptyDateIsSet);
    typeAndConfirm(edit, typed);
    QCOMPARE(lineEditOf(edit)->text(), shown);
    QCOMPARE(emptySet.count(), 1);
    QCOMPARE(edit.date(), QDate::fromString(shown, QStringLiteral("dd.MM.yyyy")));
    QCOMPARE(edit.date().isValid(), !shown.isEmpty());
    QCOMPARE(QIVDateEdit::normalizeDateText(typed), shown);
}

void TestQIVDateEdit::settersFillFieldAndAlwaysSignal()
{
    QIVDateEdit edit;
    QLineEdit* lineEdit = lineEditOf(edit);
    QSignalSpy emptySet(&edit, &QIVDateEdit::emptyDateIsSet);

    edit.setDate(QDate(2024, 1, 5));
    QCOMPARE(lineEdit->text(), QStringLiteral("05.01.2024"));
    QCOMPARE(edit.date(), QDate(2024, 1, 5));
    QCOMPARE(edit.dateTime().date(), QDate(2024, 1, 5));
    QCOMPARE(emptySet.count(), 1);

    // A time of day alone changes nothing in a date field; the field holds no time.
    edit.setTime(QTime(13, 45));
    QCOMPARE(lineEdit->text(), QStringLiteral("05.01.2024"));
    QVERIFY(!edit.time().isValid());
    QCOMPARE(emptySet.count(), 2);

    edit.setDateTime(QDateTime(QDate(2023, 12, 31), QTime(23, 59)));
    QCOMPARE(lineEdit->text(), QStringLiteral("31.12.2023"));
    QCOMPARE(emptySet.count(), 3);

    edit.setDate(QDate());
    QCOMPARE(lineEdit->text(), QString());
    QVERIFY(!edit.date().isValid());
    QVERIFY(!edit.dateTime().isValid());
    QCOMPARE(emptySet.count(), 4);

    // Typed text counts only once it is confirmed.
    lineEdit->setText(QStringLiteral("3.4.2025"));
    QVERIFY(!edit.date().isValid());

    edit.setEmptyDate(false);
    QCOMPARE(lineEdit->text(), QStringLiteral("3.4.2025"));
    edit.setEmptyDate(true);
    QCOMPARE(lineEdit->text(), QString());
    QCOMPARE(emptySet.count(), 4);
}

void TestQIVDateEdit::textThatIsNoDateKeepsHeldDate_data()
{
    QTest::addColumn<QDate>("held");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("rejected");
    const QDate held(2024, 3, 15);
    QTest::newRow("no such day") << held << "31.02.2025"
                                 << "15.03.2024" << true;
    QTest::newRow("no such month") << held << "12.13.2025"
                                   << "15.03.2024" << true;
    QTest::newRow("letters") << held << "morgen"
                             << "15.03.2024" << true;
    QTest::newRow("day and month only") << held << "31.12"
                                        << "15.03.2024" << true;
    QTest::newRow("day only") << held << "5."
                              << "15.03.2024" << true;
    QTest::newRow("date with letters after it") << held << "01.02.2025x"
                                                << "15.03.2024" << true;
    QTest::newRow("markup") << held << "<b>heute</b>"
                            << "15.03.2024" << true;
    QTest::newRow("no date before") << QDate() << "31.02.2025"
                                    << "" << true;
    QTest::newRow("emptied on purpose") << held << ""
                                        << "" << false;
    QTest::newRow("blanks only") << held << "   "
                                 << "" << false;
    QTest::newRow("short form") << held << "3.4.25"
                                << "03.04.2025" << false;
    QTest::newRow("another full date") << held << "24.12.2025"
                                       << "24.12.2025" << false;
}

void TestQIVDateEdit::textThatIsNoDateKeepsHeldDate()
{
    QFETCH(QDate, held);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, rejected);
    QIVDateEdit edit;
    edit.resize(200, 24);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    edit.setDate(held);
    QSignalSpy emptySet(&edit, &QIVDateEdit::emptyDateIsSet);
    QLineEdit* lineEdit = lineEditOf(edit);
    lineEdit->setFocus();
    lineEdit->selectAll();
    QTest::keyClick(lineEdit, Qt::Key_Delete);
    QTest::keyClicks(lineEdit, typed);
    // Asking whether the typed text would be given up changes nothing.
    QCOMPARE(edit.hasUntakenText(), rejected);
    QCOMPARE(lineEdit->text(), typed);
    QVERIFY(edit.rejectedTextHint().isEmpty());
    QCOMPARE(emptySet.count(), 0);
    QTest::keyClick(lineEdit, Qt::Key_Return);
    QCOMPARE(lineEdit->text(), shown);
    QCOMPARE(edit.date(), QDate::fromString(shown, QStringLiteral("dd.MM.yyyy")));
    QCOMPARE(emptySet.count(), 1);
    if (!rejected) {
        QVERIFY(edit.rejectedTextHint().isEmpty());
        return;
    }
    // The user is told what was not taken and how to write a date.
    const QString hint = edit.rejectedTextHint();
    QVERIFY2(hint.contains(
                 QStringLiteral("„%1“ ist kein gültiges Datum und wurde nicht übernommen").arg(typed.toHtmlEscaped())),
        qPrintable(hint));
    QVERIFY(hint.contains(QStringLiteral("TT.MM.JJJJ")));
    // Given up, the text waits until its tip has come up.
    QVERIFY(edit.hasUntakenText());
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), hint);
    QVERIFY(!edit.hasUntakenText());
    // Typing again replaces the date given back and takes the hint away.
    QTest::keyClicks(lineEdit, QStringLiteral("1.4.24"));
    QCOMPARE(lineEdit->text(), QStringLiteral("1.4.24"));
    QVERIFY(edit.rejectedTextHint().isEmpty());
    QToolTip::hideText();
}

void TestQIVDateEdit::rejectedTextTipOutlastsFocusChange()
{
    // Leaving the field moves the focus on, which closes a tip shown while the focus still moves.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QIVDateEdit(&window);
    auto* next = new QLineEdit(&window);
    layout->addWidget(edit);
    layout->addWidget(next);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setDate(QDate(2025, 1, 31));
    QLineEdit* lineEdit = lineEditOf(*edit);
    lineEdit->setFocus();
    lineEdit->selectAll();
    QTest::keyClicks(lineEdit, QStringLiteral("30.02.2025"));
    QTest::keyClick(lineEdit, Qt::Key_Tab);
    QVERIFY(next->hasFocus());
    QCOMPARE(lineEdit->text(), QStringLiteral("31.01.2025"));
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), edit->rejectedTextHint());
    QToolTip::hideText();
}

void TestQIVDateEdit::anotherDateWithdrawsTheTipOnScreen()
{
    // The tip about a mistyped date is on screen when the field gets the date of another receipt
    // ("Nächster Beleg"): it goes, as it spoke of the date the field held before.
    QIVDateEdit edit;
    edit.resize(200, 24);
    edit.show();
    QVERIFY(QTest::qWaitForWindowActive(&edit));
    edit.setDate(QDate(2025, 1, 31));
    typeAndConfirm(edit, QStringLiteral("30.02.2025"));
    const QString hint = edit.rejectedTextHint();
    QVERIFY(!hint.isEmpty());
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), hint);
    edit.setDate(QDate(2024, 5, 1));
    QVERIFY(edit.rejectedTextHint().isEmpty());
    // A tip left alone stays for more than ten seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 5000);
}

void TestQIVDateEdit::tipGoesOnceTheFieldHoldsADate_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("reads");
    QTest::newRow("full form") << QStringLiteral("15.03.2024") << true;
    QTest::newRow("short form") << QStringLiteral("1.4.24") << true;
    QTest::newRow("with dashes") << QStringLiteral("02-05-2024") << true;
    QTest::newRow("no date yet") << QStringLiteral("31.02.20") << false;
}

void TestQIVDateEdit::tipGoesOnceTheFieldHoldsADate()
{
    // The user reads the tip and types a new date in place of the one given back: the tip stays while
    // the text is no date yet and goes with the first key that makes one, before the field is left.
    QFETCH(QString, typed);
    QFETCH(bool, reads);
    QIVDateEdit edit;
    edit.resize(200, 24);
    edit.show();
    QVERIFY(QTest::qWaitForWindowActive(&edit));
    edit.setDate(QDate(2025, 1, 31));
    QLineEdit* lineEdit = lineEditOf(edit);
    lineEdit->setFocus();
    typeAndConfirm(edit, QStringLiteral("31.02.2024"));
    const QString hint = edit.rejectedTextHint();
    QVERIFY(!hint.isEmpty());
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), hint);
    // The longest beginning of the text that is no date yet.
    qsizetype noDate = 0;
    while (noDate < typed.size() && QIVDateEdit::normalizeDateText(typed.left(noDate + 1)).isEmpty())
        ++noDate;
    QCOMPARE(noDate < typed.size(), reads);
    QTest::keyClicks(lineEdit, typed.left(noDate));
    QCOMPARE(lineEdit->text(), typed.left(noDate));
    // A tip taken off the screen fades for a moment before it is gone.
    QTest::qWait(500);
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), hint);
    if (reads) {
        QTest::keyClick(lineEdit, typed.at(noDate).toLatin1());
        QCOMPARE(lineEdit->text(), typed.left(noDate + 1));
        QVERIFY(lineEdit->hasFocus());
        // A tip left alone stays for more than ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 2000);
    }
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
}

void TestQIVDateEdit::tipStaysOverItsField()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QIVDateEdit(&window);
    layout->addWidget(edit);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setDate(QDate(2025, 1, 31));
    QLineEdit* lineEdit = lineEditOf(*edit);
    lineEdit->setFocus();
    lineEdit->selectAll();
    QTest::keyClicks(lineEdit, QStringLiteral("30.02.2025"));

    // A dialog opened over the window ends the typing: the tip does not come up over the dialog, but
    // under the field once the window is in front again.
    QDialog dialog(&window);
    dialog.resize(300, 200);
    dialog.show();
    dialog.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &dialog);
    QCOMPARE(lineEdit->text(), QStringLiteral("31.01.2025"));
    const QString hint = edit->rejectedTextHint();
    QVERIFY(!hint.isEmpty());
    QVERIFY(edit->hasUntakenText());
    QCoreApplication::processEvents();
    QVERIFY(!QToolTip::isVisible());
    dialog.close();
    window.activateWindow();
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), hint);
    QVERIFY(!edit->hasUntakenText());

    // The field hidden (its page left, its panel closed) takes its tip with it; left alone the tip
    // would stay for more than ten seconds.
    edit->hide();
    QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 5000);
}

void TestQIVDateEdit::tipFollowsItsField()
{
    // The field at the lower end of its window: a taller window moves it down. At the screen's left
    // edge, so that the tip stands where it is asked to (near the right edge it is pushed in).
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addStretch(1);
    auto* edit = new QIVDateEdit(&window);
    edit->setFixedWidth(150);
    layout->addWidget(edit);
    window.resize(200, 100);
    window.move(0, 20);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setDate(QDate(2025, 1, 31));
    QLineEdit* lineEdit = lineEditOf(*edit);
    lineEdit->setFocus();
    lineEdit->selectAll();
    QTest::keyClicks(lineEdit, QStringLiteral("30.02.2025"));
    QTest::keyClick(lineEdit, Qt::Key_Return);
    QTRY_VERIFY(QToolTip::isVisible());
    const QString hint = edit->rejectedTextHint();
    QCOMPARE(QToolTip::text(), hint);
    // The tip on the screen (shown again at another place, it may be a new one).
    const auto tip = []() -> QWidget* {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->inherits("QTipLabel") && widget->isVisible())
                return widget;
        }
        return nullptr;
    };
    QVERIFY(tip());
    // Where the tip stands against the field's lower left corner.
    const auto offset = [&]() {
        QWidget* shown = tip();
        return shown ? shown->pos() - lineEdit->mapToGlobal(QPoint(0, lineEdit->height())) : QPoint(-9999, -9999);
    };
    const QPoint under = offset();
    QVERIFY2(qAbs(under.x()) <= 20 && qAbs(under.y()) <= 40,
        qPrintable(QStringLiteral("%1, %2").arg(under.x()).arg(under.y())));

    // A moved window takes the tip along; a taller one moves the field down, and the tip follows.
    const QPoint fieldBefore = lineEdit->mapToGlobal(QPoint());
    window.move(window.pos() + QPoint(0, 30));
    QTRY_COMPARE(lineEdit->mapToGlobal(QPoint()), fieldBefore + QPoint(0, 30));
    QTRY_COMPARE(offset(), under);
    window.resize(200, 200);
    QTRY_COMPARE(lineEdit->mapToGlobal(QPoint()), fieldBefore + QPoint(0, 130));
    QTRY_COMPARE(offset(), under);
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), hint);

    // Text an input method gives the field comes without a key, so the tip stays up: while the text is
    // no date yet it is the form's example, withdrawn as the reason it was, and still follows.
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("3"));
    QApplication::sendEvent(lineEdit, &typed);
    QCOMPARE(lineEdit->text(), QStringLiteral("3"));
    QVERIFY(edit->rejectedTextHint().isEmpty());
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), hint);
    window.move(window.pos() + QPoint(0, 30));
    QTRY_COMPARE(lineEdit->mapToGlobal(QPoint()), fieldBefore + QPoint(0, 160));
    QTRY_COMPARE(offset(), under);
    // A date set goes with it.
    edit->setDate(QDate(2025, 2, 28));
    QTRY_VERIFY(!QToolTip::isVisible());
}

void TestQIVDateEdit::popupShowsFieldDateAndReturnWritesIt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("shown");
    QTest::newRow("empty field shows today") << "" << QDate::currentDate();
    QTest::newRow("short form") << "15.3.24" << QDate(2024, 3, 15);
    QTest::newRow("no date shows today") << "irgendwann" << QDate::currentDate();
}

void TestQIVDateEdit::popupShowsFieldDateAndReturnWritesIt()
{
    QFETCH(QString, text);
    QFETCH(QDate, shown);
    QIVDateEdit edit;
    edit.resize(200, 24);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QLineEdit* lineEdit = lineEditOf(edit);
    lineEdit->setText(text);
    lineEdit->setFocus();

    QTest::mouseClick(edit.findChild<QPushButton*>(QStringLiteral("OpenCalendarButton")), Qt::LeftButton);
    QDialog* popup = popupOf(edit);
    QVERIFY(popup->isVisible());
    QCOMPARE(popup->pos(), edit.mapToGlobal(QPoint(0, edit.height())));
    QIVCalendarView* view = calendarOf(edit);
    QCOMPARE(view->date(), shown);
    const QString title = popup->findChild<QLabel*>(QStringLiteral("MonthName"))->text();
    QCOMPARE(title.trimmed(), QLocale(QLocale::German, QLocale::Germany).toString(shown, "MMMM yyyy"));
    // Opening the calendar ends the typing: the field is confirmed as when it loses the focus.
    QCOMPARE(lineEdit->text(), QIVDateEdit::normalizeDateText(text));

    // The popup's corner pixels are cut away.
    view->grab();
    QVERIFY(!popup->mask().contains(QPoint(0, 0)));
    QVERIFY(popup->mask().contains(QPoint(1, 1)));

    QTest::keyClick(view, Qt::Key_Return);
    QVERIFY(!popup->isVisible());
    QCOMPARE(lineEdit->text(), shown.toString(QStringLiteral("dd.MM.yyyy")));
    QCOMPARE(edit.date(), shown);
}

void TestQIVDateEdit::escapeAndOutsideClickKeepField()
{
    QIVDateEdit edit;
    edit.resize(200, 24);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QLineEdit* lineEdit = lineEditOf(edit);
    auto* button = edit.findChild<QPushButton*>(QStringLiteral("OpenCalendarButton"));
    QDialog* popup = popupOf(edit);
    QIVCalendarView* view = calendarOf(edit);

    for (const QString& text : { QStringLiteral("05.06.2024"), QString() }) {
        lineEdit->setText(text);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(popup->isVisible());
        QTest::keyClick(view, Qt::Key_Right);
        QVERIFY(popup->isVisible());
        QTest::keyClick(view, Qt::Key_Escape);
        QVERIFY(!popup->isVisible());
        QCOMPARE(lineEdit->text(), text);
    }

    // A press outside the popup closes it and leaves the field too.
    lineEdit->setText(QStringLiteral("05.06.2024"));
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(popup->isVisible());
    QTest::keyClick(view, Qt::Key_Down);
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(-50, -50));
    QVERIFY(!popup->isVisible());
    QCOMPARE(lineEdit->text(), QStringLiteral("05.06.2024"));
}

void TestQIVDateEdit::rowsFollowMonth_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("rows");
    QTest::newRow("February 2021, 1st a Monday, 28 days") << QDate(2021, 2, 10) << 4;
    QTest::newRow("August 2021, 1st a Sunday, 31 days") << QDate(2021, 8, 1) << 6;
    QTest::newRow("February 2024, 1st a Thursday, leap year") << QDate(2024, 2, 29) << 5;
    QTest::newRow("May 2021, 1st a Saturday, 31 days") << QDate(2021, 5, 31) << 6;
}

void TestQIVDateEdit::rowsFollowMonth()
{
    QFETCH(QDate, date);
    QFETCH(int, rows);
    CalendarFixture calendar;
    calendar.view->setDate(date);
    QCOMPARE(calendar.view->rows(), rows);
    QCOMPARE(calendar.view->size(), calendar.view->sizeHint());
    // The popup holds the view and the header row.
    QVERIFY(calendar.popup()->height() > calendar.view->height());
}

void TestQIVDateEdit::keysMoveSelection_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QDate>("expected");
    const int none = Qt::NoModifier;
    const int control = Qt::ControlModifier;
    const QDate start(2024, 3, 15);
    QTest::newRow("left") << start << int(Qt::Key_Left) << none << QDate(2024, 3, 14);
    QTest::newRow("right") << start << int(Qt::Key_Right) << none << QDate(2024, 3, 16);
    QTest::newRow("up") << start << int(Qt::Key_Up) << none << QDate(2024, 3, 8);
    QTest::newRow("down into next month") << QDate(2024, 3, 28) << int(Qt::Key_Down) << none << QDate(2024, 4, 4);
    QTest::newRow("home") << start << int(Qt::Key_Home) << none << QDate(2024, 3, 1);
    QTest::newRow("end") << QDate(2024, 2, 3) << int(Qt::Key_End) << none << QDate(2024, 2, 29);
    QTest::newRow("ctrl home") << start << int(Qt::Key_Home) << control << QDate(2024, 1, 1);
    QTest::newRow("ctrl end") << start << int(Qt::Key_End) << control << QDate(2024, 12, 31);
    QTest::newRow("ctrl shift home is home")
        << start << int(Qt::Key_Home) << int(Qt::ControlModifier | Qt::ShiftModifier) << QDate(2024, 3, 1);
    QTest::newRow("page down to shorter month")
        << QDate(2024, 1, 31) << int(Qt::Key_PageDown) << none << QDate(2024, 2, 29);
    QTest::newRow("page up") << start << int(Qt::Key_PageUp) << none << QDate(2024, 2, 15);
    QTest::newRow("ctrl page up from leap day")
        << QDate(2024, 2, 29) << int(Qt::Key_PageUp) << control << QDate(2023, 2, 28);
    QTest::newRow("ctrl page down") << start << int(Qt::Key_PageDown) << control << QDate(2025, 3, 15);
    QTest::newRow("control alone") << start << int(Qt::Key_Control) << control << start;
    QTest::newRow("shift alone") << start << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << start;
}

void TestQIVDateEdit::keysMoveSelection()
{
    QFETCH(QDate, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QDate, expected);
    CalendarFixture calendar;
    calendar.owner->show();
    QVERIFY(QTest::qWaitForWindowExposed(calendar.owner.get()));
    calendar.lineEdit->setText(QStringLiteral("unverändert"));
    calendar.view->popup(QPoint(20, 20));
    calendar.view->setDate(start);
    const int childrenBefore = calendar.owner->children().size();

    QTest::keyClick(calendar.view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(calendar.view->date(), expected);
    // Moving the selection neither closes the popup nor writes the field.
    QVERIFY(calendar.popup()->isVisible());
    QCOMPARE(calendar.lineEdit->text(), QStringLiteral("unverändert"));
    // Measuring the header for the new month leaves no widgets behind.
    QCOMPARE(calendar.owner->children().size(), childrenBefore);

    QTest::keyClick(calendar.view, Qt::Key_Space);
    QVERIFY(!calendar.popup()->isVisible());
    QCOMPARE(calendar.lineEdit->text(), expected.toString(QStringLiteral("dd.MM.yyyy")));
}

void TestQIVDateEdit::navigationButtonsAndSingleYearMode()
{
    CalendarFixture calendar;
    calendar.view->setDate(QDate(2024, 3, 15));
    QDialog* popup = calendar.popup();
    auto button = [popup](const char* name) { return popup->findChild<QPushButton*>(QLatin1String(name)); };
    button("NextYear")->click();
    QCOMPARE(calendar.view->date(), QDate(2025, 3, 1));
    button("PrevMonth")->click();
    QCOMPARE(calendar.view->date(), QDate(2025, 2, 1));
    button("NextMonth")->click();
    button("NextMonth")->click();
    QCOMPARE(calendar.view->date(), QDate(2025, 4, 1));
    button("PrevYear")->click();
    QCOMPARE(calendar.view->date(), QDate(2024, 4, 1));
    QVERIFY(button("PrevMonth")->isEnabled());

    CalendarFixture single(true);
    QDialog* singlePopup = single.popup();
    QVERIFY(!singlePopup->findChild<QPushButton*>(QStringLiteral("PrevYear")));
    QVERIFY(!singlePopup->findChild<QPushButton*>(QStringLiteral("NextYear")));
    auto* previous = singlePopup->findChild<QPushButton*>(QStringLiteral("PrevMonth"));
    auto* next = singlePopup->findChild<QPushButton*>(QStringLiteral("NextMonth"));
    single.view->setDate(QDate(2024, 1, 20));
    QVERIFY(!previous->isEnabled());
    QVERIFY(next->isEnabled());
    single.view->setDate(QDate(2024, 12, 20));
    QVERIFY(previous->isEnabled());
    QVERIFY(!next->isEnabled());
    previous->click();
    QCOMPARE(single.view->date(), QDate(2024, 11, 1));
    // The year icons are ignored without year buttons.
    single.view->setProperty("year_prev", QStringLiteral("/nicht/da.png"));
}

void TestQIVDateEdit::clicksHitThePaintedCell()
{
    CalendarFixture calendar;
    calendar.owner->show();
    QVERIFY(QTest::qWaitForWindowExposed(calendar.owner.get()));
    QIVCalendarView* view = calendar.view;
    const QColor selection(255, 0, 0);
    view->setProperty("picker_selection", selection);
    view->setProperty("bkg_weekdays", QColor(Qt::white));
    view->setProperty("bkg_weekend", QColor(Qt::white));
    view->setProperty("bkg_otherMonth", QColor(Qt::white));
    view->setProperty("textColSelection", selection);
    view->popup(QPoint(20, 20));

    // Wednesday 13 March 2024, in the third row: where it is painted, a click selects it.
    const QDate target(2024, 3, 13);
    view->setDate(target);
    const QRect cell = areaOf(view->grab().toImage(), selection);
    QVERIFY(cell.width() > 4 && cell.height() > 4);
    for (const QPoint& point : { cell.topLeft(), cell.center(), cell.bottomRight() - QPoint(0, 1) }) {
        view->setDate(QDate(2024, 3, 28));
        QTest::mouseClick(view, Qt::LeftButton, {}, point);
        QCOMPARE(view->date(), target);
    }

    // The week-number column and the day-name header are no day.
    view->setDate(QDate(2024, 3, 28));
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() / 16, cell.center().y()));
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(cell.center().x(), 3));
    QCOMPARE(view->date(), QDate(2024, 3, 28));
    QVERIFY(calendar.popup()->isVisible());
    QCOMPARE(calendar.lineEdit->text(), QString());

    // A double click on a day writes it.
    QTest::mouseDClick(view, Qt::LeftButton, {}, cell.center());
    QVERIFY(!calendar.popup()->isVisible());
    QCOMPARE(calendar.lineEdit->text(), QStringLiteral("13.03.2024"));
}

void TestQIVDateEdit::stylePropertiesColourCells()
{
    CalendarFixture calendar;
    calendar.owner->setStyleSheet(QStringLiteral("QIVCalendarView { qproperty-bkg_weekdays: #00ff00;"
                                                 " qproperty-bkg_weekend: #0000ff; qproperty-picker_selection: "
                                                 "#ff0000; qproperty-bkg_otherMonth: #ffff00; }"));
    calendar.owner->show();
    QVERIFY(QTest::qWaitForWindowExposed(calendar.owner.get()));
    calendar.view->popup(QPoint(20, 20));
    calendar.view->setDate(QDate(2024, 3, 13));
    const QImage image = calendar.view->grab().toImage();
    UiTest::saveRendering(calendar.popup()->grab().toImage(), QStringLiteral("calendar-popup"));
    const QRect weekdays = areaOf(image, QColor(0, 255, 0));
    const QRect weekend = areaOf(image, QColor(0, 0, 255));
    const QRect selected = areaOf(image, QColor(255, 0, 0));
    const QRect otherMonth = areaOf(image, QColor(255, 255, 0));
    QVERIFY(!weekdays.isNull() && !weekend.isNull() && !selected.isNull() && !otherMonth.isNull());
    // Saturday and Sunday are the two rightmost columns.
    QVERIFY(weekend.left() > weekdays.center().x());
    QVERIFY(weekdays.contains(selected));
    // Read back, the properties are empty: they only take values.
    QVERIFY(!calendar.view->property("bkg_weekdays").value<QColor>().isValid());
}

void TestQIVDateEdit::invalidDatesShowToday()
{
    CalendarFixture calendar(false, QStringLiteral("kein Datum"));
    QCOMPARE(calendar.view->date(), QDate::currentDate());
    calendar.view->setDate(QDate(1999, 1, 1));
    calendar.view->setDate(QDate());
    QCOMPARE(calendar.view->date(), QDate::currentDate());
    QVERIFY(calendar.view->rows() >= 4);
    calendar.view->popup(QPoint());
    QCOMPARE(calendar.view->date(), QDate::currentDate());
    calendar.view->grab();
    QTest::keyClick(calendar.view, Qt::Key_Escape);
    QCOMPARE(QIVCalendarView::parseDate(QStringLiteral("3/4/2025")), QDate());
    QCOMPARE(QIVCalendarView::parseDate(QStringLiteral("03/04/2025")), QDate(2025, 4, 3));
    QCOMPARE(QIVCalendarView::parseDate(QStringLiteral("03-04-2025")), QDate());
}

void TestQIVDateEdit::lineEditMayGoFirst()
{
    CalendarFixture calendar;
    calendar.lineEdit->setText(QStringLiteral("05.06.2024"));
    // Escape before the popup was ever opened leaves the field alone.
    QTest::keyClick(calendar.view, Qt::Key_Escape);
    QCOMPARE(calendar.lineEdit->text(), QStringLiteral("05.06.2024"));

    delete calendar.lineEdit;
    calendar.view->popup(QPoint(20, 20));
    QTest::keyClick(calendar.view, Qt::Key_Right);
    QTest::keyClick(calendar.view, Qt::Key_Return);
    QVERIFY(!calendar.popup()->isVisible());
    calendar.view->popup(QPoint(20, 20));
    QTest::keyClick(calendar.view, Qt::Key_Escape);
    QVERIFY(!calendar.popup()->isVisible());
}

QTEST_MAIN(TestQIVDateEdit)
#include "tst_qivdateedit.moc"
