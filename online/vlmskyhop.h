#pragma once

#include "checkversionbackgroundthread.h"
#include "skyhopbase.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>

// The process-wide online-update object. The hub leaves every update action to the updater
// "Skyhop.exe" in the program's folder: this object decides when to ask it, starts it with fixed
// argument lists, turns its exit code into a status with German texts and starts the installation.
class VLMSkyhop : public SkyhopBase
{
    Q_OBJECT

public:
    // Status codes besides the updater's own exit codes.
    static constexpr int statusCurrent = 0;
    static constexpr int statusNewVersion = 2;
    static constexpr int statusException = 3;
    static constexpr int statusStartedDetached = 90;
    static constexpr int statusNotStarted = 91;
    static constexpr int statusRunning = 98;
    static constexpr int statusDayCount = 99;

    static VLMSkyhop* instance();
    ~VLMSkyhop() override;

    QString updaterPath() const { return m_updaterPath; }
    int status() const { return m_status; }
    CheckVersionBackgroundThread* checkThread() const { return m_checkThread; }

    bool isUsable() override;
    bool isAutoCheckEnabled();
    void checkAtStart();
    int startVersionCheck(int waitSeconds);
    int waitForVersionCheck(int waitSeconds);
    static QString statusText(int code);

    bool showConfiguration();
    int runCheck();
    int runCheckWithNotify();
    int runOfflineCheck(int& days);
    int checkIfDue(int maxDays);
    bool startUpdateAndClose();
    bool launchAutoUpdate();
    bool runUpdaterWithArgs();
    virtual int runUpdater(const QStringList& arguments, bool wait, bool detached);
    int runUpdaterCommand(const QString& arguments, bool wait, bool detached);

signals:
    void backgroundCheckFinished();

protected:
    VLMSkyhop();
    // How long the updater may take to start and to end (worker thread, GUI thread).
    void setWaitLimits(int startMs, int finishMs, int interactiveFinishMs);

private Q_SLOTS:
    void versionCheckThreadFinished();

private:
    QString m_updaterPath;
    int m_status = 0;
    QPointer<CheckVersionBackgroundThread> m_checkThread;
    int m_startLimitMs = 30000;
    int m_finishLimitMs = 30000;
    int m_interactiveFinishLimitMs = 5000;
    // Set when the object goes: a background updater run ends at once.
    std::atomic<bool> m_abortUpdater { false };
    // How long quitting waits for a background check before ending its thread by force.
    static constexpr int quitLimitMs = 5000;
};
