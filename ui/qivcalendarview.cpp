/*
 * Shows a month as a grid of days with week numbers in a popup window and writes the chosen date
 * into a line edit. The view builds the popup itself and then becomes its child, below a header
 * with the title and navigation buttons. Mouse, keys and buttons change m_date through setDate,
 * which renews title, button states, sizes and picture together. The popup ends either in
 * acceptDate, which writes the date, or in cancelPopup, which puts back the text remembered by
 * popup. Painting and hit testing share the same column, row and header measures and must be
 * changed together.
 */
#include "qivcalendarview.h"

#include "qivdateedit.h"
#include "stringfunctions.h"

#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegion>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <qdrawutil.h>

#include <cmath>

namespace {

QSize navigationButtonSize()
{
    return QSize(25, 17);
}

// The width the header keeps at least for the month title.
constexpr int minimumTitleWidth = 100;

} // namespace

QIVCalendarView::QIVCalendarView(QLineEdit* lineEdit, QWidget* parent, const QString& text, bool singleYear)
    : QFrame(parent)
    , m_text(text)
    , m_owner(parent)
    , m_lineEdit(lineEdit)
    , m_singleYear(singleYear)
    , m_font(QStringLiteral("Tahoma"), 7)
    , m_yearPrevPixmap(32, 32)
    , m_yearNextPixmap(32, 32)
    , m_monthPrevPixmap(32, 32)
    , m_monthNextPixmap(32, 32)
    , m_bkgColor(QColor::fromRgb(0x000000))
    , m_bkgWeekdays(QColor::fromRgb(0x00000A))
    , m_bkgWeekend(QColor::fromRgb(0x00000A))
    , m_bkgOtherMonth(QColor::fromRgb(0x00000A))
    , m_fgOtherMonth(QColor::fromRgb(0x000000))
    , m_pickerSelection(QColor::fromRgb(0x000004))
    , m_textColWeekNumber(QColor::fromRgb(0x000000))
    , m_textColOtherMonth(QColor::fromRgb(0x000000))
    , m_textColSelection(QColor::fromRgb(0x000000))
    , m_textColWeekend(QColor::fromRgb(0x000000))
    , m_textColWeekDays(QColor::fromRgb(0x000000))
    , m_textColNormal(QColor::fromRgb(0x000000))
    , m_textColShortDayNames(QColor::fromRgb(0x000000))
{
    setFrameStyle(QFrame::NoFrame);
    // Until a style sheet gives the icons, the buttons show blank ones.
    for (QPixmap* pixmap : { &m_yearPrevPixmap, &m_yearNextPixmap, &m_monthPrevPixmap, &m_monthNextPixmap })
        pixmap->fill(Qt::transparent);
    // The date has to be valid before buildPopup, which already makes the month title from it.
    // Text that is no date falls back to today.
    m_date = parseDate(m_text);
    if (!m_date.isValid())
        m_date = QDate::currentDate();
    buildPopup();
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::StrongFocus);
    setDate(m_date);
}

// Empty text means today, while unreadable text gives an invalid date that the callers replace.
// Separators are unified first: "1/2/2024" and "1,2,2024" both become "1.2.2024" before they are
// matched with the display format.
QDate QIVCalendarView::parseDate(const QString& text)
{
    if (text.isEmpty())
        return QDate::currentDate();
    QString normalized = text;
    normalized.replace(QLatin1Char(','), QLatin1Char('.'));
    normalized.replace(QLatin1Char('/'), QLatin1Char('.'));
    normalized.replace(QLatin1Char('\\'), QLatin1Char('.'));
    return QDate::fromString(normalized, QIVDateEdit::displayFormat());
}

// Creates the popup, its header and the layout, then moves this view into it. From then on the
// popup is the view's parent and deletes it, while m_owner is the parent of the popup.
void QIVCalendarView::buildPopup()
{
    m_popup = new QDialog(m_owner, Qt::Popup | Qt::FramelessWindowHint);
    m_popup->setModal(false);
    m_popup->setObjectName(QStringLiteral("PopupCalendar"));

    auto* frame = new QFrame(m_popup);
    frame->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    auto* gridLayout = new QGridLayout(m_popup);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    gridLayout->addWidget(frame);
    m_popup->setFont(m_font);

    // With a single year there are no year buttons, and code that walks the four buttons has to
    // skip the null ones.
    if (!m_singleYear)
        m_prevYearButton = makeNavigationButton(frame, QStringLiteral("PrevYear"), m_yearPrevPixmap);
    m_prevMonthButton = makeNavigationButton(frame, QStringLiteral("PrevMonth"), m_monthPrevPixmap);

    m_monthLabel = new QLabel(monthTitle(), frame);
    m_monthLabel->setObjectName(QStringLiteral("MonthName"));
    m_monthLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    m_frameLayout = new QVBoxLayout(frame);
    m_frameLayout->setContentsMargins(0, 0, 0, 0);
    m_frameLayout->setSpacing(0);

    m_nextMonthButton = makeNavigationButton(frame, QStringLiteral("NextMonth"), m_monthNextPixmap);
    if (!m_singleYear)
        m_nextYearButton = makeNavigationButton(frame, QStringLiteral("NextYear"), m_yearNextPixmap);

    m_headerLayout = new QHBoxLayout;
    m_headerLayout->setContentsMargins(0, 0, 0, 0);
    m_headerLayout->setSpacing(0);
    m_frameLayout->addLayout(m_headerLayout);
    if (m_prevYearButton)
        m_headerLayout->addWidget(m_prevYearButton);
    m_headerLayout->addWidget(m_prevMonthButton);
    m_headerLayout->addItem(new QSpacerItem(0, 2, QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding));
    m_headerLayout->addWidget(m_monthLabel);
    m_headerLayout->addItem(new QSpacerItem(0, 2, QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding));
    m_headerLayout->addWidget(m_nextMonthButton);
    if (m_nextYearButton)
        m_headerLayout->addWidget(m_nextYearButton);

    // Changing the parent hides a widget, so the view has to be made visible again, or the popup
    // would open without its grid.
    setParent(m_popup);
    move(0, 0);
    setVisible(true);
    m_frameLayout->addWidget(this);

    connect(m_prevMonthButton, &QPushButton::clicked, this, &QIVCalendarView::prevMonth);
    connect(m_nextMonthButton, &QPushButton::clicked, this, &QIVCalendarView::nextMonth);
    if (m_singleYear)
        return;
    connect(m_prevYearButton, &QPushButton::clicked, this, &QIVCalendarView::prevYear);
    connect(m_nextYearButton, &QPushButton::clicked, this, &QIVCalendarView::nextYear);
}

QPushButton* QIVCalendarView::makeNavigationButton(QWidget* parent, const QString& name, const QPixmap& pixmap)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setIcon(QIcon(pixmap));
    button->setIconSize(pixmap.size());
    button->setFixedSize(navigationButtonSize());
    // Buttons must not take the focus, since the arrow keys and Escape are handled by the view's
    // keyPressEvent.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFlat(true);
    button->setAutoDefault(false);
    return button;
}

// The one way to change the date while the popup is open. Sizes are renewed as well because the
// new month may need another number of rows.
void QIVCalendarView::setDate(const QDate& date)
{
    m_date = date.isValid() ? date : QDate::currentDate();
    if (m_monthLabel)
        m_monthLabel->setText(QStringLiteral("   ") + monthTitle() + QStringLiteral("   "));
    updateMonthButtons();
    updateFixedSizes();
    update();
}

// Starts again from m_text, so the month browsed to last time is forgotten.
void QIVCalendarView::popup(const QPoint& position)
{
    if (!m_popup)
        buildPopup();
    m_date = parseDate(m_text);
    if (!m_date.isValid())
        m_date = QDate::currentDate();
    m_monthLabel->setText(monthTitle());
    updateMonthButtons();
    // Remembered for cancelPopup; without a line edit there is nothing to restore.
    m_textAtPopup = m_lineEdit ? std::optional<QString>(m_lineEdit->text()) : std::nullopt;
    // The point (0, 0) stands for no position and leaves the popup where it is.
    if (position != QPoint(0, 0))
        m_popup->move(position);
    m_popup->show();
    m_popup->update();
    update();
    setFocusPolicy(Qt::StrongFocus);
    setFocus(Qt::PopupFocusReason);
}

// The month and year buttons step from the first of the month, so 31 January leads to 1 February
// and the selection lands on the first day.
void QIVCalendarView::nextMonth()
{
    setDate(firstOfMonth().addMonths(1));
}

void QIVCalendarView::prevMonth()
{
    setDate(firstOfMonth().addMonths(-1));
}

void QIVCalendarView::nextYear()
{
    setDate(firstOfMonth().addYears(1));
}

void QIVCalendarView::prevYear()
{
    setDate(firstOfMonth().addYears(-1));
}

// Within a single year the buttons stop at January and December. With year buttons present both
// stay enabled.
void QIVCalendarView::updateMonthButtons()
{
    if (!m_singleYear || !m_prevMonthButton)
        return;
    m_prevMonthButton->setEnabled(m_date.month() > 1);
    m_nextMonthButton->setEnabled(m_date.month() < 12);
}

// The popup is the view plus the header's height and 4 pixels each way. Both sizes are fixed, so
// they have to be set again whenever font or row count changes.
void QIVCalendarView::updateFixedSizes()
{
    const QSize size = sizeHint();
    setFixedSize(size);
    if (m_popup && m_headerLayout)
        m_popup->setFixedSize(size + QSize(4, m_headerLayout->sizeHint().height() + 4));
}

QString QIVCalendarView::monthTitle() const
{
    return StringFunctions::germanLocale().toString(m_date, QStringLiteral("MMMM yyyy"));
}

// Measured with a fixed sample instead of the current title, so the width does not jump from month
// to month. The title label inherits the popup's font, hence that font is used as soon as the
// popup exists.
int QIVCalendarView::titleWidth() const
{
    const QFont font = m_popup ? m_popup->font() : m_font;
    return qMax(minimumTitleWidth, QFontMetrics(font).horizontalAdvance(QStringLiteral("Dezember 9999")));
}

int QIVCalendarView::fontHeight() const
{
    return QFontMetrics(m_font).height();
}

// Weeks the month touches. spill is the number of days after the first week: a month of 31 days
// starting on a Saturday has 31 + 6 - 8 = 29, which gives 4 full weeks, 1 started week and the
// first one, 6 in all. 28 days from a Monday give 21 and so 4 rows.
int QIVCalendarView::rows() const
{
    const int first = firstOfMonth().dayOfWeek();
    const int spill = m_date.daysInMonth() + first - 8;
    return spill / 7 + (spill % 7 > 0 ? 1 : 0) + 1;
}

int QIVCalendarView::headerHeight() const
{
    return int((fontHeight() + 1) * 1.2);
}

// Comes down to rows * (rows + 1.5 * (font height + 1)), so rows are slightly taller in months
// with more weeks. A font height of 11 gives 5 * 23 = 115 for five rows and 6 * 24 = 144 for six.
int QIVCalendarView::gridHeight() const
{
    const double rowCount = rows();
    return int(rowCount * rowCount + rowCount * ((fontHeight() + 1) * rowCount * 1.5 / rowCount));
}

int QIVCalendarView::rowHeight() const
{
    return gridHeight() / rows();
}

QSize QIVCalendarView::sizeHint() const
{
    int buttons = 0;
    for (const QPushButton* button : { m_prevYearButton, m_prevMonthButton, m_nextMonthButton, m_nextYearButton }) {
        if (button)
            buttons += button->width();
    }
    const int header = buttons + titleWidth();
    // The grid has 8 columns, week numbers and seven days, so the width goes up to the next
    // multiple of 8. A multiple is raised too: four buttons of 25 and a title of 100 make 200,
    // which becomes 208, or 26 a column.
    const int fromHeader = header - header % 8 + 8;
    const int fromDayNames = 8 * QFontMetrics(m_font).horizontalAdvance(tr("Wed"));
    return QSize(qMax(fromDayNames, fromHeader), gridHeight() + headerHeight());
}

// The pixmap is replaced even when there is no button to show it. A file that cannot be loaded
// leaves a null pixmap and thereby an empty icon.
void QIVCalendarView::setButtonIcon(QPushButton* button, QPixmap& pixmap, const QString& path)
{
    // Style sheets name pictures as "url(file)" (the style-sheet manager's picture macro).
    QString file = path.trimmed();
    // Takes off the 4 characters in front and the bracket at the end: "url(a.png)" has 10
    // characters, of which 5 remain.
    if (file.startsWith(QLatin1String("url(")) && file.endsWith(QLatin1Char(')')))
        file = file.mid(4, file.size() - 5).trimmed();
    if (!pixmap.load(file))
        pixmap = QPixmap();
    if (!button)
        return;
    button->setIcon(QIcon(pixmap));
    button->setIconSize(button->size());
}

void QIVCalendarView::setYearPrev(const QString& path)
{
    if (m_singleYear)
        return;
    setButtonIcon(m_prevYearButton, m_yearPrevPixmap, path);
}

void QIVCalendarView::setYearNext(const QString& path)
{
    if (m_singleYear)
        return;
    setButtonIcon(m_nextYearButton, m_yearNextPixmap, path);
}

void QIVCalendarView::setMonthPrev(const QString& path)
{
    setButtonIcon(m_prevMonthButton, m_monthPrevPixmap, path);
}

void QIVCalendarView::setMonthNext(const QString& path)
{
    setButtonIcon(m_nextMonthButton, m_monthNextPixmap, path);
}

// A description that QFont cannot parse keeps the present font. Row, header and column measures
// depend on the font, so the sizes follow at once.
void QIVCalendarView::setSmallFont(const QString& font)
{
    QFont parsed;
    if (!parsed.fromString(font))
        return;
    m_font = parsed;
    updateFixedSizes();
    update();
}

void QIVCalendarView::mousePressEvent(QMouseEvent* event)
{
    handleMouse(event, false);
}

void QIVCalendarView::mouseDoubleClickEvent(QMouseEvent* event)
{
    handleMouse(event, true);
}

// Sorts a press by where it falls: outside the popup it cancels, over the header it goes to the
// button there, and in the grid it selects a day. The event's position is relative to this view,
// so it is mapped to the popup first.
void QIVCalendarView::handleMouse(QMouseEvent* event, bool doubleClick)
{
    const QPoint position = event->position().toPoint();
    const QPoint inPopup = mapTo(m_popup, position);
    if (inPopup.x() < 0 || inPopup.y() < 0 || inPopup.x() > m_popup->width() || inPopup.y() > m_popup->height()) {
        cancelPopup();
        return;
    }
    const bool insideView
        = position.x() >= 0 && position.x() <= width() && position.y() >= 0 && position.y() <= height();
    if (!insideView) {
        for (QPushButton* button : { m_prevYearButton, m_prevMonthButton, m_nextMonthButton, m_nextYearButton }) {
            if (!button)
                continue;
            // A button's geometry is relative to its own parent, the frame, so the point has to be
            // mapped there before the comparison.
            if (button->geometry().contains(button->parentWidget()->mapFrom(m_popup, inPopup))) {
                button->animateClick();
                return;
            }
        }
        return;
    }
    selectDayAt(position);
    // A double click takes the day under the pointer.
    if (doubleClick)
        acceptDate();
}

void QIVCalendarView::selectDayAt(const QPoint& position)
{
    // The cells of row r start at headerHeight + 3 + r * rowHeight (see paintEvent).
    const int columnSize = columnWidth();
    const int rowSize = rowHeight();
    if (columnSize <= 0 || rowSize <= 0)
        return;
    // Column 0 holds the week numbers, so one is taken off and Monday becomes 0; a click on a week
    // number gives -1 and is ignored. floor matters for the row: a point just above the first row
    // must give -1, where a plain integer division would give 0.
    const int column = int(std::floor(double(position.x()) / columnSize)) - 1;
    const int row = int(std::floor(double(position.y() - headerHeight() - 3) / rowSize));
    if (column < 0 || column > 6 || row < 0 || row >= rows())
        return;
    const QDate first = firstOfMonth();
    // If the first is a Wednesday (3), row 0 column 0 is 0 - 3 + 1 = -2 days away, the Monday
    // before, and row 1 column 2 is 7 days away, the 8th. A day of a neighbouring month switches
    // to that month.
    const QDate clicked = first.addDays(row * 7 + column - first.dayOfWeek() + 1);
    if (clicked != m_date)
        setDate(clicked);
}

// Navigation keys move the date and leave the popup open. Control counts just when it is the sole
// modifier.
void QIVCalendarView::keyPressEvent(QKeyEvent* event)
{
    const bool control = event->modifiers() == Qt::ControlModifier;
    QDate target = m_date;
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Alt:
        cancelPopup();
        return;
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
        // Modifiers alone wait for the key they modify.
        return;
    case Qt::Key_Home:
        setDate(control ? QDate(m_date.year(), 1, 1) : firstOfMonth());
        return;
    case Qt::Key_End:
        setDate(control ? QDate(m_date.year(), 12, 31) : firstOfMonth().addMonths(1).addDays(-1));
        return;
    case Qt::Key_Left:
        target = m_date.addDays(-1);
        break;
    case Qt::Key_Right:
        target = m_date.addDays(1);
        break;
    case Qt::Key_Up:
        target = m_date.addDays(-7);
        break;
    case Qt::Key_Down:
        target = m_date.addDays(7);
        break;
    case Qt::Key_PageUp:
        // Unlike the header buttons this keeps the day where it can: 31 March goes to the last day
        // of February, as addMonths shortens to the month's length.
        target = control ? m_date.addYears(-1) : m_date.addMonths(-1);
        break;
    case Qt::Key_PageDown:
        target = control ? m_date.addYears(1) : m_date.addMonths(1);
        break;
    // Every other key, Enter included, takes the current date and closes the popup.
    default:
        acceptDate();
        return;
    }
    if (target != m_date)
        setDate(target);
}

// Without a line edit the popup just closes. Otherwise the edit gets the focus back, so typing can
// go on there.
void QIVCalendarView::acceptDate()
{
    m_popup->hide();
    if (!m_lineEdit)
        return;
    m_lineEdit->setText(m_date.toString(QIVDateEdit::displayFormat()));
    m_lineEdit->setFocus(Qt::OtherFocusReason);
}

void QIVCalendarView::cancelPopup()
{
    m_popup->hide();
    if (!m_lineEdit)
        return;
    // Empty when the popup was opened without a line edit or not through popup; then the edit's
    // text stays.
    if (m_textAtPopup)
        m_lineEdit->setText(*m_textAtPopup);
    m_lineEdit->setFocus(Qt::OtherFocusReason);
}

void QIVCalendarView::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    // popup changes the date without renewing the sizes, so a month with another number of rows
    // gets its height here.
    updateFixedSizes();
}

void QIVCalendarView::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);

    // The popup's four corner pixels are cut away.
    const QRect popupRect = m_popup->rect();
    QRegion mask(popupRect);
    for (const QPoint& corner :
        { popupRect.topLeft(), popupRect.topRight(), popupRect.bottomLeft(), popupRect.bottomRight() })
        mask -= QRegion(corner.x(), corner.y(), 1, 1);
    // Set at each painting because the popup's size changes with the number of rows, and a mask
    // from a taller month would not fit.
    m_popup->setMask(mask);

    QPainter painter(this);
    painter.setFont(m_font);
    qDrawShadeLine(&painter, 0, 1, width(), 1, palette(), true, 1, 0);

    const int columnSize = columnWidth();
    const int header = headerHeight();
    const int rowSize = rowHeight();
    const QLocale& locale = StringFunctions::germanLocale();
    painter.setPen(m_textColShortDayNames);
    for (int day = 1; day <= 7; ++day) {
        const QRect rect(columnSize + 1 + (day - 1) * columnSize, 2, columnSize, header - 1);
        painter.drawText(rect, Qt::AlignHCenter, locale.dayName(day, QLocale::ShortFormat));
    }

    QFont weekFont(m_font.family());
    // pointSize is -1 for a font set in pixels, so the second branch serves those. Week numbers
    // are one unit smaller than the days, 6 instead of 7 points for instance.
    if (m_font.pointSize() > 1)
        weekFont.setPointSize(m_font.pointSize() - 1);
    else if (m_font.pixelSize() > 1)
        weekFont.setPixelSize(m_font.pixelSize() - 1);
    weekFont.setWeight(QFont::Light);
    weekFont.setItalic(false);

    const QDate first = firstOfMonth();
    // The Monday on or before the first. day then runs through the whole grid and moves on in the
    // day columns alone, so column 0 shows the week number of its row's Monday.
    QDate day = first.addDays(1 - first.dayOfWeek());
    for (int row = 0; row < rows(); ++row) {
        const int y = header + 6 + row * rowSize;
        for (int column = 0; column < 8; ++column) {
            const int x = 4 + column * columnSize;
            const QRect textRect(x, y, columnSize, rowSize);
            if (column == 0) {
                painter.save();
                painter.setPen(m_textColWeekNumber);
                painter.setFont(weekFont);
                painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, QString::number(day.weekNumber()));
                painter.restore();
                continue;
            }
            const bool weekend = day.dayOfWeek() >= 6;
            QColor background = weekend ? m_bkgWeekend : m_bkgWeekdays;
            QColor text = weekend ? m_textColWeekend : m_textColWeekDays;
            if (day == m_date) {
                background = m_pickerSelection;
                text = m_textColSelection;
            }
            // Tested last, so a weekend of a neighbouring month gets the colours of other months.
            // The selected day is not affected, as it lies in the month shown by definition.
            if (day.month() != m_date.month()) {
                background = m_bkgOtherMonth;
                text = m_textColOtherMonth;
            }
            // The text starts 3 pixels inside the cell, and the cell is one pixel smaller than its
            // pitch, which leaves a line between cells. With columns of 26, Monday fills x 27 to
            // 51 and Tuesday starts at 53.
            painter.fillRect(QRect(x - 3, y - 3, columnSize - 1, rowSize - 1), background);
            painter.setPen(text);
            painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, day.toString(QStringLiteral("d")));
            day = day.addDays(1);
        }
    }
}
