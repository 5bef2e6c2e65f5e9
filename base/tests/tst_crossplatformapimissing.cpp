#include "crossplatformapi.h"

#include <QTest>

namespace {
CrossPlatformApiInterface* noPlatform()
{
    return nullptr;
}
} // namespace

class TestCrossPlatformApiMissing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyCallRaisesWithoutPlatform();
};

void TestCrossPlatformApiMissing::everyCallRaisesWithoutPlatform()
{
    CrossPlatformApi::setPlatformFactory(&noPlatform);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            CrossPlatformApi::platformName();
            QFAIL("no exception");
        } catch (const PlatformNotSupportedError& error) {
            QCOMPARE(QByteArray(error.what()), QByteArray("CrossPlatformApi: Platform not supported."));
        }
    }
    // A factory set after the failed creation changes nothing: the failure stays. (Also caught
    // under its name in the namespace.)
    CrossPlatformApi::setPlatformFactory(nullptr);
    QVERIFY_THROWS_EXCEPTION(CrossPlatformApi::PlatformNotSupportedError, CrossPlatformApi::systemDirectory(0));
}

QTEST_GUILESS_MAIN(TestCrossPlatformApiMissing)
#include "tst_crossplatformapimissing.moc"
