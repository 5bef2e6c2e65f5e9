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
// to the full form when editing ends; text that is no date is erased. An empty field means no date.
// The line edit is the only store of the value.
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

private Q_SLOTS:
    void popupCalendar();
    void setCheckedDate();

private:
    QLineEdit* m_lineEdit;
    QPushButton* m_calendarButton;
    QStyle* m_buttonStyle;
    QIVCalendarView* m_calendar;
    bool m_calendarFlags = false;
};
