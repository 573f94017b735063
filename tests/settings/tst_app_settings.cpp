/*
 * Checks the two ways of building AppSettings: from fixed defaults and from TORVEL_ environment
 * variables. The defaults are checked by list length or emptiness, the overrides by exact value
 * after parsing.
 */
#include <QtTest>

#include "core/settings/app_settings.h"
#include "support/test_main.h"

using torvel::AppSettings;

class TestAppSettings : public QObject {
    Q_OBJECT
private slots:
    void defaultsHoldTheShippedValues()
    {
        const AppSettings s = AppSettings::defaults();
        // No shipped controller port or secret: the engine chooses both for every start.
        QCOMPARE(s.controllerAddress, QString());
        QCOMPARE(s.controllerSecret, QString());
        QCOMPARE(s.smartProxySuffixes.size(), 16);
        QCOMPARE(s.egressUrls.size(), 2);
        QCOMPARE(s.exitIpUrls.size(), 2);
        QVERIFY(!s.apiBaseUrl.endsWith(QLatin1Char('/')));
    }

    // The variables stay set for the rest of the process. Qt Test runs slots in declaration order,
    // so the defaults are checked before them.
    void environmentOverridesEverySetting()
    {
        // The closing slash is dropped from the base URL, as the comparison below shows.
        qputenv("TORVEL_API_BASE_URL", "http://127.0.0.1:9999/");
        qputenv("TORVEL_EGRESS_URLS", "http://127.0.0.1:1/, http://127.0.0.1:2/generate_204");
        qputenv("TORVEL_EXIT_IP_URLS", "http://127.0.0.1:3/ip");
        qputenv("TORVEL_CONTROLLER_ADDRESS", "127.0.0.1:29090");
        qputenv("TORVEL_CONTROLLER_SECRET", "abcde");
        qputenv("TORVEL_SMART_PROXY_SUFFIXES", "a.test,b.test");
        qputenv("TORVEL_DATA_DIR", "/tmp/torvel-data");
        const AppSettings s = AppSettings::fromEnvironment();
        QCOMPARE(s.apiBaseUrl, QStringLiteral("http://127.0.0.1:9999"));
        QCOMPARE(s.egressUrls, (QStringList{"http://127.0.0.1:1/", "http://127.0.0.1:2/generate_204"}));
        QCOMPARE(s.exitIpUrls, QStringList{"http://127.0.0.1:3/ip"});
        QCOMPARE(s.controllerAddress, QStringLiteral("127.0.0.1:29090"));
        QCOMPARE(s.controllerSecret, QStringLiteral("abcde"));
        QCOMPARE(s.smartProxySuffixes, (QStringList{"a.test", "b.test"}));
        QCOMPARE(s.dataDirOverride, QStringLiteral("/tmp/torvel-data"));
    }
};

TORVEL_TEST_GUILESS_MAIN(TestAppSettings)
#include "tst_app_settings.moc"
