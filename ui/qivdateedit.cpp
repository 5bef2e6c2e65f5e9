#include "qivdateedit.h"

#include "qivcalendarview.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <QToolTip>

QIVDateEdit::QIVDateEdit(QWidget* parent, QStyle* buttonStyle)
    : QWidget(parent)
    , m_lineEdit(nullptr)
    , m_calendarButton(nullptr)
    , m_buttonStyle(buttonStyle)
    , m_calendar(nullptr)
{
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    m_lineEdit = new QLineEdit(this);
    m_lineEdit->setObjectName(QStringLiteral("QIVDateLineEdit"));
    layout->addWidget(m_lineEdit);

    m_calendarButton = new QPushButton(this);
    m_calendarButton->setObjectName(QStringLiteral("OpenCalendarButton"));
    m_calendarButton->setToolTip(QStringLiteral("Kalender einblenden"));
    m_calendarButton->setFocusPolicy(Qt::NoFocus);
    if (m_buttonStyle) {
        m_calendarButton->raise();
        m_calendarButton->setFlat(false);
        m_calendarButton->hide();
        m_calendarButton->setStyle(m_buttonStyle);
    }
    layout->addWidget(m_calendarButton);

    m_calendar = new QIVCalendarView(m_lineEdit, this, QString(), false);
    m_calendar->setDate(QDate::currentDate());
    m_calendar->setFocusPolicy(Qt::NoFocus);

    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(m_lineEdit);

    connect(m_calendarButton, &QPushButton::clicked, this, &QIVDateEdit::popupCalendar);
    connect(m_lineEdit, &QLineEdit::editingFinished, this, &QIVDateEdit::setCheckedDate);
    connect(m_lineEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The tip speaks of text given up before: once the field holds a date that reads, it has had
        // its say. While the new text is no date yet, the tip's example of the form still helps.
        if (!normalizeDateText(text).isEmpty())
            hideRejectedTextHint();
        m_rejectedHint.clear();
        m_rejectionUnseen = false;
        m_selectOnKeys = false;
    });
    m_lineEdit->installEventFilter(this);
}

QIVDateEdit::~QIVDateEdit()
{
    // The line edit outlives this part of the object and reports its lost focus while it is
    // destroyed; that report must not reach a half-destroyed date edit.
    disconnect(m_lineEdit, nullptr, this, nullptr);
    m_lineEdit->removeEventFilter(this);
}

QString QIVDateEdit::displayFormat()
{
    return QStringLiteral("dd.MM.yyyy");
}

QString QIVDateEdit::normalizeDateText(const QString& text)
{
    static const QStringList formats = { QStringLiteral("d.M.yy"), QStringLiteral("dd.MM.yyyy"),
        QStringLiteral("dd.MM.yy"), QStringLiteral("d.M.yyyy"), QStringLiteral("yyyy.MM.dd") };
    // A receipt is of this century: a two-digit year means 2000 to 2099, never 19xx.
    static const QRegularExpression twoDigitYear(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2})$"));
    QString normalized = text.trimmed();
    for (const QChar separator : { QLatin1Char(','), QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char('-') })
        normalized.replace(separator, QLatin1Char('.'));
    const QRegularExpressionMatch match = twoDigitYear.match(normalized);
    if (match.hasMatch())
        normalized
            = match.captured(1) + QLatin1Char('.') + match.captured(2) + QStringLiteral(".20") + match.captured(3);
    for (const QString& format : formats) {
        const QDate date = QDate::fromString(normalized, format);
        if (date.isValid())
            return date.toString(displayFormat());
    }
    return QString();
}

QDate QIVDateEdit::date() const
{
    if (m_lineEdit->text().isEmpty())
        return QDate();
    return QDate::fromString(m_lineEdit->text(), displayFormat());
}

QDateTime QIVDateEdit::dateTime() const
{
    if (m_lineEdit->text().isEmpty())
        return QDateTime();
    return QDateTime::fromString(m_lineEdit->text(), displayFormat());
}

QTime QIVDateEdit::time() const
{
    return QTime();
}

void QIVDateEdit::setEmptyDate(bool clear)
{
    if (!clear)
        return;
    if (!m_lineEdit->text().isEmpty())
        m_lineEdit->clear();
    setHeldText(QString());
}

bool QIVDateEdit::confirmText()
{
    const QString typed = m_lineEdit->text();
    // A field emptied on purpose (blanks count as empty) holds no date.
    const bool emptied = typed.trimmed().isEmpty();
    const QString taken = emptied ? QString() : normalizeDateText(typed);
    if (!emptied && taken.isEmpty()) {
        rejectTypedText(typed);
        return false;
    }
    if (taken != typed)
        m_lineEdit->setText(taken);
    // Confirming the held date again keeps the hint of a text rejected just before.
    if (taken != m_heldText)
        setHeldText(taken);
    return !m_rejectionUnseen;
}

bool QIVDateEdit::hasUntakenText() const
{
    if (m_rejectionUnseen)
        return true;
    const QString typed = m_lineEdit->text();
    return !typed.trimmed().isEmpty() && normalizeDateText(typed).isEmpty();
}

void QIVDateEdit::rejectTypedText(const QString& typed)
{
    m_lineEdit->setText(m_heldText);
    // What the user types next replaces the date given back, be it now or when the field next takes
    // the keys; the cursor after it would add to it.
    m_selectOnKeys = true;
    if (m_lineEdit->hasFocus())
        selectHeldTextForTyping();
    const QString hint
        = QStringLiteral("<p>„%1“ ist kein gültiges Datum und wurde nicht übernommen. Bitte geben Sie das Datum als "
                         "TT.MM.JJJJ ein, z.B. 24.12.2025.</p>")
              .arg(typed.trimmed().toHtmlEscaped());
    m_rejectedHint = hint;
    m_rejectionUnseen = true;
    // The focus change or the click that ended the typing would close the tip at once. A date set
    // meanwhile (typing ended by leaving the page for another receipt) withdraws the tip: it is
    // about the date the field held, not the one it shows then.
    scheduleRejectedTextHint();
}

void QIVDateEdit::showRejectedTextHintAgain()
{
    if (!m_rejectedHint.isEmpty())
        scheduleRejectedTextHint();
}

void QIVDateEdit::scheduleRejectedTextHint()
{
    const QString hint = m_rejectedHint;
    QTimer::singleShot(0, this, [this, hint] { showRejectedTextHint(hint); });
}

void QIVDateEdit::selectHeldTextForTyping()
{
    m_selectOnKeys = false;
    m_lineEdit->selectAll();
}

void QIVDateEdit::setHeldText(const QString& text)
{
    m_heldText = text;
    m_rejectionUnseen = false;
    m_selectOnKeys = false;
    hideRejectedTextHint();
    m_rejectedHint.clear();
}

void QIVDateEdit::hideRejectedTextHint()
{
    // Typing may have withdrawn the hint already while its tip is still up.
    if (isRejectedTextHintShown())
        QToolTip::hideText();
    m_hintOnScreen.clear();
}

void QIVDateEdit::hideEvent(QHideEvent* event)
{
    hideRejectedTextHint();
    QWidget::hideEvent(event);
}

void QIVDateEdit::showRejectedTextHint(const QString& hint, bool afterCover)
{
    // Not once the hint was withdrawn (typing again, or another date set).
    if (m_rejectedHint != hint)
        return;
    // Not over the calendar that opening it ended the typing for, nor over a hidden field: the user
    // has moved on.
    QWidget* popup = QApplication::activePopupWidget();
    if (!m_lineEdit->isVisible() || (popup && isOwnPopup(popup))) {
        m_rejectionUnseen = false;
        return;
    }
    // A list opened elsewhere (a box whose click ended the typing) covers the tip, and so does another
    // window in front of the field's one (a dialog whose opening ended the typing): the tip waits
    // until that is closed and the field's window has the focus back, which comes later and would
    // close the tip. The choice made in the list does not pass for the tip having been seen.
    const QWidget* active = QApplication::activeWindow();
    afterCover = afterCover || popup || (active && active != m_lineEdit->window());
    const bool covered
        = popup || (afterCover && QGuiApplication::focusWindow() != m_lineEdit->window()->windowHandle());
    // A release closes a tip too: wait until the button is up.
    if (covered || QApplication::mouseButtons() != Qt::NoButton) {
        QTimer::singleShot(50, this, [this, hint, afterCover] { showRejectedTextHint(hint, afterCover); });
        return;
    }
    m_rejectionUnseen = false;
    placeRejectedTextHint(hint);
    // The tip follows the field when its window is moved or resized.
    window()->installEventFilter(this);
}

void QIVDateEdit::placeRejectedTextHint(const QString& hint)
{
    // With the field's rectangle the tip moves when it is shown again at another place; without it a
    // tip of the same text stays where it is.
    m_hintOnScreen = hint;
    QToolTip::showText(m_lineEdit->mapToGlobal(QPoint(0, m_lineEdit->height())), hint, m_lineEdit, m_lineEdit->rect());
}

bool QIVDateEdit::isRejectedTextHintShown() const
{
    // Qt takes a tip down of its own accord too (a key, a click): the tip this field put up is up only
    // while Qt still shows its text.
    return !m_hintOnScreen.isEmpty() && QToolTip::isVisible() && QToolTip::text() == m_hintOnScreen;
}

bool QIVDateEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_lineEdit) {
        // A click places the cursor where it goes.
        if (event->type() == QEvent::FocusIn && m_selectOnKeys) {
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
                m_selectOnKeys = false;
            else
                selectHeldTextForTyping();
        }
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() != QEvent::Move && event->type() != QEvent::Resize)
        return QWidget::eventFilter(watched, event);
    if (watched != window() || !isRejectedTextHintShown()) {
        watched->removeEventFilter(this);
        return QWidget::eventFilter(watched, event);
    }
    // The layout places the field once the window's new size is through.
    QTimer::singleShot(0, this, [this] {
        if (!isRejectedTextHintShown())
            return;
        if (m_lineEdit->isVisible())
            placeRejectedTextHint(m_hintOnScreen);
        else
            hideRejectedTextHint();
    });
    return QWidget::eventFilter(watched, event);
}

bool QIVDateEdit::isOwnPopup(const QWidget* popup) const
{
    // The calendar's popup window is a child of this field.
    for (const QWidget* widget = popup; widget; widget = widget->parentWidget()) {
        if (widget == this)
            return true;
    }
    return false;
}

void QIVDateEdit::setPlaceholderText(const QString& text)
{
    m_lineEdit->setPlaceholderText(text);
}

void QIVDateEdit::setDateTime(const QDateTime& dateTime)
{
    m_lineEdit->setText(dateTime.toString(displayFormat()));
    setHeldText(m_lineEdit->text());
    emit emptyDateIsSet();
}

void QIVDateEdit::setDate(const QDate& date)
{
    m_lineEdit->setText(date.toString(displayFormat()));
    setHeldText(m_lineEdit->text());
    emit emptyDateIsSet();
}

void QIVDateEdit::setTime(const QTime& time)
{
    Q_UNUSED(time)
    emit emptyDateIsSet();
}

void QIVDateEdit::popupCalendar()
{
    m_calendar->popup(mapToGlobal(QPoint(0, height())));
    if (m_lineEdit->text().isEmpty()) {
        m_calendar->setDate(QDate::currentDate());
        return;
    }
    const QDate date = QDate::fromString(normalizeDateText(m_lineEdit->text()), QStringLiteral("d.M.yyyy"));
    m_calendar->setDate(date.isValid() ? date : QDate::currentDate());
}

void QIVDateEdit::setCheckedDate()
{
    confirmText();
    emit emptyDateIsSet();
}
