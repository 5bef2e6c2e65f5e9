#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QWidget>

class QIVCalendarView;
class QLineEdit;
class QPushButton;
class QStyle;

// A date field: a line edit holding the date as "dd.MM.yyyy" and a button that opens a month
// calendar under the field. Typed short forms ("3.4.25", "03-04-2025", "2025/04/03") are rewritten
// to the full form when editing ends. Typed text that is no date is not taken: the field shows the
// date it held before again and tells the user in a tip under the field, once the field's window is
// in front again and only while the field is shown; the tip goes once the field holds a date that
// reads. An empty field means no date.
class QIVDateEdit : public QWidget
{
    Q_OBJECT

public:
    // With a button style the calendar button is hidden.
    explicit QIVDateEdit(QWidget* parent = nullptr, QStyle* buttonStyle = nullptr);
    ~QIVDateEdit() override;

    // The form the field shows and stores dates in.
    static QString displayFormat();
    // The text as a date in the display form; an empty string when it is no date. Two-digit years
    // are read as 1900 to 1999.
    static QString normalizeDateText(const QString& text);

    // Invalid when the field is empty or holds no date in the display form.
    QDate date() const;
    QDateTime dateTime() const;
    // The field holds no time of day: always an invalid time.
    QTime time() const;

    void setEmptyDate(bool clear);
    // Ends the typing as leaving the field does, without the signal: a typed date is rewritten to the
    // display form, an emptied field stays empty, and text that is no date gives way to the date the
    // field held before. False when typed text was not taken just now, or when the field gave it up
    // as it lost the focus and the tip telling why has not come up yet (the click that took the focus
    // is still under way).
    bool confirmText();
    // Whether confirmText would answer false now: the field holds typed text that is no date, or gave
    // such text up and its tip has not come up yet. Changes nothing.
    bool hasUntakenText() const;
    // Why the last typed text was not taken; empty once it was taken or typing started again.
    QString rejectedTextHint() const { return m_rejectedHint; }
    // Shows that tip once more, e.g. after a message box closed it; nothing without one.
    void showRejectedTextHintAgain();
    void setPlaceholderText(const QString& text);
    void setCalendarFlags(bool flags) { m_calendarFlags = flags; }

public Q_SLOTS:
    void setDateTime(const QDateTime& dateTime);
    void setDate(const QDate& date);
    // A time of day alone leaves the date in the field as it is.
    void setTime(const QTime& time);

Q_SIGNALS:
    // After every setting of the date and after typed text is confirmed, whether the field then
    // holds a date or not.
    void emptyDateIsSet();

protected:
    // A tip about rejected text does not stay over the place where the hidden field was.
    void hideEvent(QHideEvent* event) override;
    // While the tip is up, it follows the field when the field's window is moved or resized. The field
    // that gave typed text up selects the date it shows again when it takes the keys.
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void popupCalendar();
    void setCheckedDate();

private:
    void setHeldText(const QString& text);
    void rejectTypedText(const QString& typed);
    void selectHeldTextForTyping();
    // Shows the tip about rejected text once nothing covers the field.
    void scheduleRejectedTextHint();
    // afterCover: a popup of another widget or another window was in front since the typing ended.
    void showRejectedTextHint(const QString& hint, bool afterCover = false);
    // Puts the tip with the hint under the field where the field is now.
    void placeRejectedTextHint(const QString& hint);
    // Whether the tip this field put up is on the screen.
    bool isRejectedTextHintShown() const;
    // Whether the popup window is one of this field's own (its calendar).
    bool isOwnPopup(const QWidget* popup) const;
    // Takes the tip about rejected text off the screen.
    void hideRejectedTextHint();

    QLineEdit* m_lineEdit;
    QPushButton* m_calendarButton;
    QStyle* m_buttonStyle;
    QIVCalendarView* m_calendar;
    // The text of the last date set or confirmed (empty for no date): what typed text that is no
    // date gives way to.
    QString m_heldText;
    // Why the last typed text was not taken; empty once it was taken or typing started again. Says
    // nothing of whether its tip is up: a tip put up stays while the user goes on typing text that is
    // no date yet, as the form's example.
    QString m_rejectedHint;
    // The one record of the tip about rejected text on the screen: its text, empty once it was taken
    // off.
    QString m_hintOnScreen;
    // Typed text was given up and the user has not seen the tip yet.
    bool m_rejectionUnseen = false;
    // Typed text was given up and the field has not taken the keys since: when it does, its text is
    // selected, so that typing replaces it.
    bool m_selectOnKeys = false;
    bool m_calendarFlags = false;
};
