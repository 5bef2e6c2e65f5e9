#pragma once

#include "customframedialog.h"

// The ready-to-use frameless dialog: a framed dialog with a translucent window background, a close
// button in the title bar, a darkening shadow while another modal window blocks it, and a
// rejection of itself when the application is about to quit.
class Dialog : public CustomFrameDialog
{
    Q_OBJECT

public:
    explicit Dialog(QWidget* parent = nullptr, bool resizable = false, bool closeButton = true);

public Q_SLOTS:
    // Calls the virtual reject, so subclasses decide what quitting means for them.
    virtual void onAboutToQuit();

protected:
    void showEvent(QShowEvent* event) override;
};
