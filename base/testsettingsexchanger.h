#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace SharedMemorySegment {
class Block;
}

// The test settings of the online update check.
class TestSettings
{
public:
    // 0 none, 1 test configuration, 2 next test configuration.
    qint32 updateSetting() const { return m_updateSetting; }
    void setUpdateSetting(qint32 value) { m_updateSetting = value; }
    // The test marker of the e-filing transfer; 1 and 9 mean an active marker.
    qint32 elsterTestmerker() const { return m_elsterTestmerker; }
    void setElsterTestmerker(qint32 value) { m_elsterTestmerker = value; }
    bool elsterSkipVersionCheck() const { return m_elsterSkipVersionCheck; }
    void setElsterSkipVersionCheck(bool value) { m_elsterSkipVersionCheck = value; }
    bool elsterInfodateien() const { return m_elsterInfodateien; }
    void setElsterInfodateien(bool value) { m_elsterInfodateien = value; }

    bool isTestmerkerActive() const;
    // "Test" for the update setting 1, "NextTest" for 2, otherwise empty.
    QString updateSettingName() const;
    void reset();

private:
    qint32 m_updateSetting = 0;
    qint32 m_elsterTestmerker = 0;
    bool m_elsterSkipVersionCheck = false;
    bool m_elsterInfodateien = false;
};

// Exchanges the test settings between processes through the shared-memory block
// "Active_Testsettings", whose payload is the settings' compact JSON text (keys sorted, UTF-8).
// An object publishes at most one block and keeps it until withdraw, a new writeBlock or its end.
class TestsettingsExchanger
{
public:
    // Unless skipLoad, the settings are read from the block at once.
    explicit TestsettingsExchanger(bool skipLoad = false);
    virtual ~TestsettingsExchanger();

    TestsettingsExchanger(const TestsettingsExchanger&) = delete;
    TestsettingsExchanger& operator=(const TestsettingsExchanger&) = delete;

    static QString blockName();

    // Reads the block into the settings; without a readable block or with a payload that is no
    // JSON object the settings are reset and the answer is false.
    bool load();
    QByteArray readBlock() const;
    bool parseJson(const QByteArray& text);
    QByteArray toJson() const;
    // Publishes the payload; false for an empty payload or when another process holds the block.
    bool writeBlock(const QByteArray& payload);
    bool blockExists() const;
    bool publish();
    void withdraw();

    TestSettings settings() const { return m_settings; }
    void setSettings(const TestSettings& settings) { m_settings = settings; }

private:
    std::unique_ptr<SharedMemorySegment::Block> m_memory;
    TestSettings m_settings;
};
