#pragma once

#include <QColor>
#include <QDate>
#include <QFont>
#include <QFrame>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <optional>

class QDialog;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// A month calendar in a frameless popup window. The selected day is written into the line edit
// (when one is given) on Return and most other keys or on a double click; Escape closes the popup
// and leaves the line edit as it was when the popup opened. Colours, navigation icons and the font
// are meant to be set from a style sheet ("qproperty-bkg_weekdays: ..."); reading the properties
// back gives empty values.
class QIVCalendarView : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QString year_prev READ noText WRITE setYearPrev)
    Q_PROPERTY(QString year_next READ noText WRITE setYearNext)
    Q_PROPERTY(QString month_prev READ noText WRITE setMonthPrev)
    Q_PROPERTY(QString month_next READ noText WRITE setMonthNext)
    Q_PROPERTY(QColor bkg_color READ noColor WRITE setBkgColor)
    Q_PROPERTY(QColor bkg_weekdays READ noColor WRITE setBkgWeekdays)
    Q_PROPERTY(QColor bkg_weekend READ noColor WRITE setBkgWeekend)
    Q_PROPERTY(QColor bkg_otherMonth READ noColor WRITE setBkgOtherMonth)
    Q_PROPERTY(QColor fg_otherMonth READ noColor WRITE setFgOtherMonth)
    Q_PROPERTY(QColor picker_selection READ noColor WRITE setPickerSelection)
    Q_PROPERTY(QColor textColWeekNumber READ noColor WRITE setTextColWeekNumber)
    Q_PROPERTY(QColor textColOtherMonth READ noColor WRITE setTextColOtherMonth)
    Q_PROPERTY(QColor textColSelection READ noColor WRITE setTextColSelection)
    Q_PROPERTY(QColor textColWeekend READ noColor WRITE setTextColWeekend)
    Q_PROPERTY(QColor textColWeekDays READ noColor WRITE setTextColWeekDays)
    Q_PROPERTY(QColor textColNormal READ noColor WRITE setTextColNormal)
    Q_PROPERTY(QColor textColShortDayNames READ noColor WRITE setTextColShortDayNames)
    Q_PROPERTY(QString smallFont READ noText WRITE setSmallFont)

public:
    // The popup's parent is the parent given here. Without single-year mode the header has year
    // buttons; in single-year mode the month buttons stop at January and December.
    QIVCalendarView(QLineEdit* lineEdit, QWidget* parent, const QString& text, bool singleYear);

    // Shows the date's month with the date selected. An invalid date shows today.
    void setDate(const QDate& date);
    QDate date() const { return m_date; }
    // Opens the popup at the global position; (0, 0) leaves it where it was.
    void popup(const QPoint& position);
    // Today for an empty text; else the text with "," "/" "\" read as "." in the form "dd.MM.yyyy".
    static QDate parseDate(const QString& text);

    // The calendar weeks the shown month touches (4 to 6).
    int rows() const;
    QSize sizeHint() const override;

    void setYearPrev(const QString& path);
    void setYearNext(const QString& path);
    void setMonthPrev(const QString& path);
    void setMonthNext(const QString& path);
    void setBkgColor(const QColor& color) { m_bkgColor = color; }
    void setBkgWeekdays(const QColor& color) { m_bkgWeekdays = color; }
    void setBkgWeekend(const QColor& color) { m_bkgWeekend = color; }
    void setBkgOtherMonth(const QColor& color) { m_bkgOtherMonth = color; }
    void setFgOtherMonth(const QColor& color) { m_fgOtherMonth = color; }
    void setPickerSelection(const QColor& color) { m_pickerSelection = color; }
    void setTextColWeekNumber(const QColor& color) { m_textColWeekNumber = color; }
    void setTextColOtherMonth(const QColor& color) { m_textColOtherMonth = color; }
    void setTextColSelection(const QColor& color) { m_textColSelection = color; }
    void setTextColWeekend(const QColor& color) { m_textColWeekend = color; }
    void setTextColWeekDays(const QColor& color) { m_textColWeekDays = color; }
    void setTextColNormal(const QColor& color) { m_textColNormal = color; }
    void setTextColShortDayNames(const QColor& color) { m_textColShortDayNames = color; }
    void setSmallFont(const QString& font);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private Q_SLOTS:
    void nextMonth();
    void prevMonth();
    void nextYear();
    void prevYear();

private:
    QString noText() const { return QString(); }
    QColor noColor() const { return QColor(); }

    void buildPopup();
    QPushButton* makeNavigationButton(QWidget* parent, const QString& name, const QPixmap& pixmap);
    void setButtonIcon(QPushButton* button, QPixmap& pixmap, const QString& path);
    void updateMonthButtons();
    void updateFixedSizes();
    void handleMouse(QMouseEvent* event, bool doubleClick);
    void selectDayAt(const QPoint& position);
    void acceptDate();
    void cancelPopup();
    QString monthTitle() const;
    int titleWidth() const;

    int fontHeight() const;
    int headerHeight() const;
    int gridHeight() const;
    int rowHeight() const;
    int columnWidth() const { return width() / 8; }
    QDate firstOfMonth() const { return QDate(m_date.year(), m_date.month(), 1); }

    QDate m_date;
    QString m_text;
    // The line edit's text when the popup opened; Escape leaves it so.
    std::optional<QString> m_textAtPopup;
    QHBoxLayout* m_headerLayout = nullptr;
    QVBoxLayout* m_frameLayout = nullptr;
    QPushButton* m_prevMonthButton = nullptr;
    QPushButton* m_nextMonthButton = nullptr;
    QPushButton* m_prevYearButton = nullptr;
    QPushButton* m_nextYearButton = nullptr;
    QLabel* m_monthLabel = nullptr;
    QDialog* m_popup = nullptr;
    QWidget* m_owner;
    QPointer<QLineEdit> m_lineEdit;
    bool m_singleYear;
    QFont m_font;
    QPixmap m_yearPrevPixmap;
    QPixmap m_yearNextPixmap;
    QPixmap m_monthPrevPixmap;
    QPixmap m_monthNextPixmap;
    QColor m_bkgColor;
    QColor m_bkgWeekdays;
    QColor m_bkgWeekend;
    QColor m_bkgOtherMonth;
    QColor m_fgOtherMonth;
    QColor m_pickerSelection;
    QColor m_textColWeekNumber;
    QColor m_textColOtherMonth;
    QColor m_textColSelection;
    QColor m_textColWeekend;
    QColor m_textColWeekDays;
    QColor m_textColNormal;
    QColor m_textColShortDayNames;
};
