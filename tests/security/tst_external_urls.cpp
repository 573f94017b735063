// Web addresses that reach the browser from outside input: the configuration document (welfare
// tiles and links, the home advertisement) and a service answer (the cashier page of an order).
// The real opener runs with the real process runner; "xdg-open" and "gio" are stand-ins found
// first on PATH that record what they were asked to open. Only http and https may get there.
#include "controls/ad_slot_model.h"
#include "core/auth/auth_service.h"
#include "core/config/config_repository.h"
#include "core/net/api_client.h"
#include "core/session/session_controller.h"
#include "features/plans/plans_model.h"
#include "features/welfare/welfare_targets.h"

#include "support/coro_wait.h"
#include "support/devservice_process.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace torvel;
using namespace std::chrono_literals;
using torvel::test::await;
using torvel::test::DevserviceProcess;

namespace {

// Addresses a hostile document or answer could carry; none may reach a launcher.
const QStringList kHostile = {
    QStringLiteral("file:///etc/passwd"),
    QStringLiteral("FILE:///C:/Windows/System32/calc.exe"),
    QStringLiteral("javascript:alert(1)"),
    QStringLiteral("smb://203.0.113.5/share/run.exe"),
    QStringLiteral("ms-settings:network"),
    QStringLiteral("/usr/bin/xterm"),
    QStringLiteral("C:\\Windows\\System32\\cmd.exe"),
    QStringLiteral("data:text/html,<script>alert(1)</script>"),
    QStringLiteral("vbscript:msgbox(1)"),
    QStringLiteral("\"https://example.test\" --new-window file:///etc/shadow"),
};

QJsonObject item(const QString &title, const QString &url)
{
    return QJsonObject{{QStringLiteral("title"), title}, {QStringLiteral("url"), url}};
}

} // namespace

class TstExternalUrls : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString _record;
    std::unique_ptr<DevserviceProcess> _service;

    QStringList opened() const
    {
        QFile f(_record);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase()
    {
        qputenv("TORVEL_API_BASE_URL", "http://127.0.0.1:9");
        qputenv("TORVEL_DATA_DIR", _dir.filePath(QStringLiteral("data")).toUtf8());
        // Launchers that only write down their last argument.
        _record = _dir.filePath(QStringLiteral("opened.txt"));
        const QString bin = _dir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        for (const char *name : {"xdg-open", "gio"}) {
            QFile script(bin + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\nfor last; do :; done\nprintf '%s\\n' \"$last\" >> '" + _record.toUtf8() + "'\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", bin.toUtf8() + ':' + qgetenv("PATH"));

        // The document the service hands out: every welfare list and the home advertisement hold
        // the hostile addresses, then one ordinary page each.
        QJsonArray banners, icons, links, ads;
        for (const QString &url : kHostile) {
            banners << item(QStringLiteral("横幅"), url);
            icons << item(QStringLiteral("图标"), url);
            links << item(QStringLiteral("链接"), url);
            ads << QJsonObject{{QStringLiteral("title"), QStringLiteral("广告")},
                               {QStringLiteral("landing"), QJsonObject{{QStringLiteral("url"), url}}}};
        }
        banners << item(QStringLiteral("横幅"), QStringLiteral("https://example.test/banner"));
        links << item(QStringLiteral("链接"), QStringLiteral("http://example.test/link"));
        ads << QJsonObject{{QStringLiteral("title"), QStringLiteral("广告")},
                           {QStringLiteral("landing"), QJsonObject{{QStringLiteral("url"), QStringLiteral("https://example.test/ad")}}}};
        const QJsonObject document{
            {QStringLiteral("version"), 7},
            {QStringLiteral("ttl_seconds"), 300},
            {QStringLiteral("sections"),
             QJsonObject{{QStringLiteral("welfare"), QJsonObject{{QStringLiteral("enabled"), true},
                                                                 {QStringLiteral("banners"), banners},
                                                                 {QStringLiteral("icons"), icons},
                                                                 {QStringLiteral("links"), links}}},
                         {QStringLiteral("ads"), QJsonObject{{QStringLiteral("home_banner"),
                                                              QJsonObject{{QStringLiteral("enabled"), true},
                                                                          {QStringLiteral("items"), ads}}}}}}},
        };
        const QString configFile = _dir.filePath(QStringLiteral("document.json"));
        QFile f(configFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(document).toJson());
        f.close();

        DevserviceProcess::Options options;
        options.faults = true;
        options.configFile = configFile;
        _service = std::make_unique<DevserviceProcess>(options);
        QVERIFY2(_service->start(), qPrintable(_service->log()));
    }

    void cleanupTestCase()
    {
        if (_service)
            _service->stop();
    }

    void init() { QFile::remove(_record); }

    void addressesFromTheConfigurationDocument()
    {
        test::Watchdog watchdog(30000);
        ApiClient api(_service->baseUrl().toString());
        ConfigRepository config(&api, ConfigCache(_dir.filePath(QStringLiteral("config"))));
        await(config.refresh());
        const AppConfig document = config.config();
        QCOMPARE(document.version(), 7);

        const WelfareConfig welfare = document.welfare();
        QCOMPARE(welfare.banners.size(), kHostile.size() + 1);
        for (const QList<WelfareItem> &list : {welfare.banners, welfare.icons, welfare.links}) {
            for (const WelfareItem &tile : list)
                openWelfareUrl(tile.url);
        }
        AdSlotModel ad;
        const AdSlot slot = document.adSlot();
        QCOMPARE(slot.items.size(), kHostile.size() + 1);
        for (const AdItem &entry : slot.items)
            ad.landingAnswered(true, entry.url);

        // The ordinary pages arrive (so the launchers do run), and nothing else ever does.
        const QStringList wanted{QStringLiteral("http://example.test/link"), QStringLiteral("https://example.test/ad"),
                                 QStringLiteral("https://example.test/banner")};
        QTRY_COMPARE_WITH_TIMEOUT(opened().size(), 3, 10000);
        QStringList got = opened();
        got.sort();
        QCOMPARE(got, wanted);
    }

    void addressFromAServiceAnswer_data()
    {
        QTest::addColumn<QString>("payUrl");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https cashier page") << QStringLiteral("https://example.test/pay/T1") << true;
        for (const QString &url : kHostile)
            QTest::newRow(qPrintable(url.left(24))) << url << false;
    }

    // The order's cashier page comes from the service and goes to the browser through the
    // purchase screen's own opener: anything but http(s) is not handed to a launcher.
    void addressFromAServiceAnswer()
    {
        QFETCH(QString, payUrl);
        QFETCH(bool, opens);
        test::Watchdog watchdog(30000);
        QTemporaryDir dir;
        ApiClient api(_service->baseUrl().toString());
        AuthService auth(&api, AuthStore(dir.filePath(QStringLiteral("auth.json"))));
        SessionController session(&auth);
        ConfigRepository config(&api, ConfigCache(dir.filePath(QStringLiteral("config"))));
        const QString email = QStringLiteral("urls-%1@torvel.test").arg(QDateTime::currentMSecsSinceEpoch());
        QVERIFY(await(session.registerAccount(email, QStringLiteral("Urls2026pass"))));
        QVERIFY(await(session.login(email, QStringLiteral("Urls2026pass"))));

        const QJsonObject answer{{QStringLiteral("code"), 0},
                                 {QStringLiteral("message"), QStringLiteral("ok")},
                                 {QStringLiteral("data"), QJsonObject{{QStringLiteral("order_no"), QStringLiteral("T1")},
                                                                      {QStringLiteral("pay_url"), payUrl}}}};
        QVERIFY(_service->addFault(QJsonObject{{QStringLiteral("path"), QStringLiteral("/v1/orders")},
                                               {QStringLiteral("method"), QStringLiteral("POST")},
                                               {QStringLiteral("count"), 1},
                                               {QStringLiteral("status"), 200},
                                               {QStringLiteral("content_type"), QStringLiteral("application/json")},
                                               {QStringLiteral("body"), QString::fromUtf8(QJsonDocument(answer).toJson())}}));

        auto model = std::make_unique<PlansModel>();
        model->setConfig(&config);
        model->setSession(&session);
        model->setPollInterval(50ms);
        QSignalSpy notices(model.get(), &PlansModel::notice);
        // Not awaited: after the page it polls the order; the model going away ends that.
        model->_purchase(QStringLiteral("monthly"), QStringLiteral("¥30.00")).then([] {});
        // The notice follows the opener's answer, so the record is complete once it came.
        QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 1, 15000);
        if (opens)
            QTRY_COMPARE(opened(), QStringList{payUrl});
        else
            QVERIFY2(opened().isEmpty(), qPrintable(opened().join(QLatin1Char(' '))));
        model.reset();
        _service->clearFaults();
    }
};

TORVEL_TEST_GUILESS_MAIN(TstExternalUrls)
#include "tst_external_urls.moc"
