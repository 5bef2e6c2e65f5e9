#pragma once

#include <QApplication>

// The hub's application object. It shows What's-This help in the hub's own bubble over the main
// window instead of Qt's plain tool tip, and swallows the click that ends What's-This mode.
class FinoraCenterApplication : public QApplication
{
public:
    FinoraCenterApplication(int& argc, char** argv);
    ~FinoraCenterApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

protected:
    bool event(QEvent* event) override;
};
