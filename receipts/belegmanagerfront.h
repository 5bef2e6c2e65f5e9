#pragma once

#include <QString>

class BelegManager;
class BMMainWindow;
class QWidget;

// The owner through which the hub opens the receipt manager for one opening: init builds the core
// object and opens the database (letting the user choose another data directory when it fails),
// open runs the window modally and answers the links made. The core is destroyed before the window,
// so that the window lets go of its documents while the storage shuts down.
class BelegManagerFront
{
public:
    BelegManagerFront();
    ~BelegManagerFront();
    BelegManagerFront(const BelegManagerFront&) = delete;
    BelegManagerFront& operator=(const BelegManagerFront&) = delete;

    bool init(const QString& overrideDataDir);
    QString open(QWidget* parent, const QString& referenceJson);
    void ensureWindow(QWidget* parent);

    BelegManager* core() const { return m_core; }
    BMMainWindow* window() const { return m_window; }

private:
    BMMainWindow* m_window = nullptr;
    BelegManager* m_core = nullptr;
};
