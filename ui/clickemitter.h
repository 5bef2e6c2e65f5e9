#pragma once

#include <QObject>

// Turns mouse presses, releases and double clicks on the objects it is installed on into signals.
// A button filter of 0 takes every button, any other value only that Qt::MouseButton. A release
// on the object that saw the press is also a click. The events pass on unchanged.
class ClickEmitter : public QObject
{
    Q_OBJECT

public:
    ClickEmitter(QObject* target, int buttonFilter);
    explicit ClickEmitter(int buttonFilter = Qt::LeftButton);

    // Nothing for null.
    void installOn(QObject* object);
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }

signals:
    void pressed();
    void released();
    void clicked();
    void doubleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_buttonFilter;
    QObject* m_pressedObject = nullptr;
    bool m_enabled = true;
};
