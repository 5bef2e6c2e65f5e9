/*
 * Passes test settings between processes as JSON text in a named shared-memory block. Publishing
 * turns m_settings into JSON and creates the block, which lives on in m_memory; loading looks at
 * the block through a separate local handle and parses its payload back into m_settings. Settings
 * must therefore be set before publish, and the publishing object must be kept as long as others
 * are to read them.
 */
#include "testsettingsexchanger.h"

#include "sharedmemorysegment.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

namespace {

QString updateSettingKey()
{
    return QStringLiteral("update_setting");
}

QString testmerkerKey()
{
    return QStringLiteral("elster_testmerker");
}

QString skipVersionCheckKey()
{
    return QStringLiteral("elster_skip_version_check");
}

QString infodateienKey()
{
    return QStringLiteral("elster_infodateien");
}

} // namespace

bool TestSettings::isTestmerkerActive() const
{
    return m_elsterTestmerker == 1 || m_elsterTestmerker == 9;
}

QString TestSettings::updateSettingName() const
{
    if (m_updateSetting == 1)
        return QStringLiteral("Test");
    if (m_updateSetting == 2)
        return QStringLiteral("NextTest");
    return QString();
}

void TestSettings::reset()
{
    *this = TestSettings();
}

TestsettingsExchanger::TestsettingsExchanger(bool skipLoad)
{
    // The result is dropped: after a failed load the settings simply have their defaults.
    if (!skipLoad)
        load();
}

// Defined here because destroying m_memory needs the complete Block type, which the header only
// declares.
TestsettingsExchanger::~TestsettingsExchanger() = default;

QString TestsettingsExchanger::blockName()
{
    return QStringLiteral("Active_Testsettings");
}

bool TestsettingsExchanger::load()
{
    const QByteArray payload = readBlock();
    // parseJson leaves the settings untouched when it fails, so values from an earlier load are
    // cleared here.
    if (payload.isEmpty() || !parseJson(payload)) {
        m_settings.reset();
        return false;
    }
    return true;
}

QByteArray TestsettingsExchanger::readBlock() const
{
    SharedMemorySegment::Block memory(blockName());
    QByteArray payload;
    bool readable = false;
    if (memory.look(&payload, &readable) != SharedMemorySegment::Presence::Present || !readable)
        return QByteArray();
    return payload;
}

bool TestsettingsExchanger::parseJson(const QByteArray& text)
{
    // Broken JSON, an array and "{}" all end up as an empty object, so one test refuses them all.
    const QJsonObject object = QJsonDocument::fromJson(text).object();
    if (object.isEmpty())
        return false;
    // A missing key or a value of the wrong type gives the default, so every field is overwritten
    // and none keeps its old value.
    m_settings.setUpdateSetting(object.value(updateSettingKey()).toInt(0));
    m_settings.setElsterTestmerker(object.value(testmerkerKey()).toInt(0));
    m_settings.setElsterSkipVersionCheck(object.value(skipVersionCheckKey()).toBool(false));
    m_settings.setElsterInfodateien(object.value(infodateienKey()).toBool(false));
    return true;
}

QByteArray TestsettingsExchanger::toJson() const
{
    QJsonObject object;
    object.insert(updateSettingKey(), m_settings.updateSetting());
    object.insert(testmerkerKey(), m_settings.elsterTestmerker());
    object.insert(skipVersionCheckKey(), m_settings.elsterSkipVersionCheck());
    object.insert(infodateienKey(), m_settings.elsterInfodateien());
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

bool TestsettingsExchanger::writeBlock(const QByteArray& payload)
{
    if (payload.isEmpty() || payload.size() > std::numeric_limits<qint32>::max() - 4)
        return false;
    // Our own block has to go before one of the same name is created, so if create fails below,
    // nothing is published any more. A block found while m_memory is empty belongs to someone else
    // and is left alone.
    if (m_memory)
        m_memory.reset();
    else if (blockExists())
        return false;
    auto memory = std::make_unique<SharedMemorySegment::Block>(blockName());
    if (!memory->create(payload.constData(), quint32(payload.size())))
        return false;
    // Stored only after success, so a set m_memory means that this object has published.
    m_memory = std::move(memory);
    return true;
}

bool TestsettingsExchanger::blockExists() const
{
    if (m_memory)
        return true;
    return SharedMemorySegment::Block(blockName()).look() == SharedMemorySegment::Presence::Present;
}

bool TestsettingsExchanger::publish()
{
    return writeBlock(toJson());
}

void TestsettingsExchanger::withdraw()
{
    // The settings go too, so a later publish without setSettings writes the defaults.
    m_settings.reset();
    m_memory.reset();
}
