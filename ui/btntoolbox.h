#pragma once

#include <QFrame>

class BtnToolBoxLayout;
class QAbstractButton;
class QButtonGroup;

// A tool box whose item headers are checkable buttons supplied by the caller: a vertical stack of
// items, each a header above a page, of which the page of the checked header is open and gets all
// the height the headers leave.
//
// With toggling headers (the default) a click on the open header goes back to the item that was
// open before. Without, header clicks change nothing and are only reported through headerClicked;
// the owner opens items with setCurrentIndex.
class BtnToolBox : public QFrame
{
    Q_OBJECT

public:
    explicit BtnToolBox(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    void addItem(QAbstractButton* header, QWidget* page);
    void removeItem(int index);
    int count() const;

    int currentIndex() const;
    QAbstractButton* checkedButton() const;
    QWidget* currentWidget() const;
    QAbstractButton* button(int index) const;
    QWidget* widget(int index) const;
    // The item whose header or page is the object, -1 when none.
    int indexOf(QObject* object) const;

    void setCurrentIndex(int index);
    void setCurrentWidget(QObject* object);
    bool isItemVisible(int index) const;
    void setItemVisible(int index, bool visible);
    void setItemText(int index, const QString& text);

    void setTogglingHeaders(bool on);
    bool togglingHeaders() const { return m_togglingHeaders; }

signals:
    void currentChanged(int index);
    void headerClicked(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void buttonToggled();
    void buttonClicked();

private:
    bool isValidIndex(int index) const { return index >= 0 && index < count(); }

    BtnToolBoxLayout* m_layout;
    QButtonGroup* m_headerGroup;
    bool m_togglingHeaders = true;
    // Layout index of the page that was open before the last switch.
    int m_previousPage = 0;
};
