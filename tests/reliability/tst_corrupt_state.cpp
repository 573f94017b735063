// Damaged and unwritable state in the data folder: every damaged file reads as nothing stored, the
// next write repairs it, and a read-only folder neither stops the program nor crashes it.
#include "core/auth/auth_store.h"
#include "core/config/config_cache.h"
#include "core/config/config_repository.h"
#include "core/storage/app_dirs.h"
#include "core/storage/local_state.h"

#include "support/coro_wait.h"
#include "support/devservice_process.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"
#include "tunnel/tunnel_rig.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/mount.h>
#include <sched.h>
#include <unistd.h>

using namespace torvel;
using torvel::test::await;
using torvel::test::DevserviceProcess;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void overwrite(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The damaged forms of a file whose good content is `good`.
QByteArray damaged(const QString &kind, const QByteArray &good)
{
    if (kind == QLatin1String("truncated"))
        return good.left(good.size() / 2);
    if (kind == QLatin1String("empty"))
        return {};
    if (kind == QLatin1String("garbage")) {
        static const char garbage[] = "\x00\xff\xfe{\"\x01\x02 not json \xc3\x28";
        return QByteArray(garbage, sizeof(garbage) - 1);
    }
    if (kind == QLatin1String("wrong shape"))
        return QByteArrayLiteral("[1, 2, {\"access\": 7, \"code\": [], \"nodes\": \"x\"}]");
    if (kind == QLatin1String("deep nesting"))
        return QByteArray(200000, '[');
    return good;
}

} // namespace

class TstCorruptState : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void damagedFileReadsAsAbsent_data();
    void damagedFileReadsAsAbsent();
    void damagedNewestConfigurationIsReplacedByTheService();
    void readOnlyDataFolder();

private:
    QTemporaryDir _root;
    QString _data;
};

void TstCorruptState::initTestCase()
{
    _data = _root.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(_data));
    test::isolateSettings(_data);
    QCOMPARE(appDataDir(), _data);
}

void TstCorruptState::damagedFileReadsAsAbsent_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("damage");
    for (const char *file : {"auth.json", "last_node.json", "nodes_cache.json", "ui_state.json", "routing_mode",
                             "config"}) {
        for (const char *damage : {"truncated", "empty", "garbage", "wrong shape", "deep nesting"}) {
            if (QByteArray(file) == "routing_mode" && QByteArray(damage) == "wrong shape")
                continue;
            QTest::addRow("%s %s", file, damage) << QString::fromLatin1(file) << QString::fromLatin1(damage);
        }
    }
}

void TstCorruptState::damagedFileReadsAsAbsent()
{
    QFETCH(QString, file);
    QFETCH(QString, damage);
    test::Watchdog watchdog(60000);
    QTemporaryDir dir;
    const QString folder = dir.path();
    const QString configFolder = dir.filePath(QStringLiteral("config"));

    // Each kind: write the good state, say whether it reads back, and where it lives.
    std::function<void()> write;
    std::function<bool()> present;
    QString path;
    std::unique_ptr<test::TunnelRig> rig;
    const Json node = Json{{"code", "jp-1"}, {"name", "东京 1"}};
    if (file == QLatin1String("auth.json")) {
        path = dir.filePath(file);
        write = [&] { AuthStore(path).save(AuthTokens{"a-1", "r-1", QStringLiteral("u@torvel.test")}); };
        present = [&] { return AuthStore(path).load().has_value(); };
    } else if (file == QLatin1String("last_node.json")) {
        path = dir.filePath(file);
        write = [&] { LastNode{QStringLiteral("jp-1"), QStringLiteral("东京 1"), QStringLiteral("hysteria2")}.save(folder); };
        present = [&] { return LastNode::load(folder).has_value(); };
    } else if (file == QLatin1String("nodes_cache.json")) {
        path = dir.filePath(file);
        write = [&] { NodesCache::save({node}, folder); };
        present = [&] { return NodesCache::load(folder).has_value(); };
    } else if (file == QLatin1String("ui_state.json")) {
        path = dir.filePath(file);
        write = [&] { AnnouncementDismiss::dismiss(QStringLiteral("维护公告"), folder); };
        present = [&] { return AnnouncementDismiss::isDismissed(QStringLiteral("维护公告"), folder); };
    } else if (file == QLatin1String("routing_mode")) {
        // Lives in the data folder of the settings; the controller reads and writes it.
        path = appDataFile(file);
        QFile::remove(path);
        rig = std::make_unique<test::TunnelRig>(false);
        write = [&] { await(rig->tunnel->setRoutingModeAsync(QStringLiteral("global"))); };
        present = [&] {
            test::TunnelRig fresh(false);
            await(fresh.tunnel->loadRoutingModeAsync());
            return fresh.tunnel->routingMode() == QLatin1String("global");
        };
    } else {
        const Json doc = Json{{"version", 7}, {"updated_at", "2026-12-01T00:00:00Z"}, {"ttl_seconds", 600},
                              {"sections", Json{{"texts", Json{{"announcement", "公告"}}}}}};
        path = configFolder + QStringLiteral("/config_v7.json");
        write = [configFolder, doc] { ConfigCache(configFolder).save(7, QStringLiteral("\"t7\""), QString::fromStdString(doc.dump())); };
        present = [&] {
            ConfigRepository repo(nullptr, ConfigCache(configFolder));
            await(repo.bootstrap());
            return repo.state() && repo.state()->source == ConfigSource::cache;
        };
    }

    write();
    QVERIFY(present());
    const QByteArray good = readAll(path);
    QVERIFY(!good.isEmpty());

    overwrite(path, damaged(damage, good));
    QVERIFY2(!present(), "a damaged file read as stored state");

    // The next write repairs it. (The routing mode is written only when it changes; the damaged
    // file reads as the default, so the controller in `rig` is first set back to it.)
    if (rig)
        await(rig->tunnel->setRoutingModeAsync(QStringLiteral("smart")));
    write();
    QVERIFY(present());
}

void TstCorruptState::damagedNewestConfigurationIsReplacedByTheService()
{
    test::Watchdog watchdog(60000);
    DevserviceProcess service;
    QVERIFY2(service.start(), qPrintable(service.log()));
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("config"));
    ApiClient api(service.baseUrl().toString());
    {
        ConfigRepository first(&api, ConfigCache(folder));
        await(first.bootstrap());
        await(first.refresh());
        QCOMPARE(first.sourceName(), QStringLiteral("network"));
    }
    const std::optional<CachedConfig> cached = ConfigCache(folder).latest();
    QVERIFY(cached && !cached->etag.isEmpty());
    const QStringList files = QDir(folder).entryList({QStringLiteral("config_v*.json")});
    QCOMPARE(files.size(), 1);
    const QString newest = QDir(folder).filePath(files.first());
    overwrite(newest, readAll(newest).left(40));

    // The next start falls back to the built-in document; the service's unchanged document is
    // downloaded again (not answered "not modified" on the broken copy's tag) and repairs the cache.
    ConfigRepository repo(&api, ConfigCache(folder));
    await(repo.bootstrap());
    QCOMPARE(repo.sourceName(), QStringLiteral("builtin"));
    await(repo.refresh());
    QCOMPARE(repo.sourceName(), QStringLiteral("network"));
    ConfigRepository again(&api, ConfigCache(folder));
    await(again.bootstrap());
    QCOMPARE(again.sourceName(), QStringLiteral("cache"));
    service.stop();
}

void TstCorruptState::readOnlyDataFolder()
{
    test::Watchdog watchdog(60000);
    // A sign-in stored while the folder was writable.
    const QString authFile = appDataFile(QStringLiteral("auth.json"));
    AuthStore(authFile).save(AuthTokens{QStringLiteral("access-1"), QStringLiteral("refresh-1"),
                                        QStringLiteral("user@example.test")});
    QFile::remove(appDataFile(QStringLiteral("last_node.json")));

    // Permissions do not stop the superuser: make the folder a read-only mount in a mount
    // namespace of this test process instead.
    if (geteuid() == 0) {
        const QByteArray path = _data.toLocal8Bit();
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0
            || mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            QSKIP("cannot make a read-only mount here (needs CAP_SYS_ADMIN)");
    } else {
        QVERIFY(QFile::setPermissions(_data, QFile::ReadOwner | QFile::ExeOwner));
    }
    QVERIFY2(!QFile(QDir(_data).filePath(QStringLiteral("probe"))).open(QIODevice::WriteOnly),
             "the data folder is still writable");

    // Start: the stored sign-in is restored; connecting works; the writes that fail are dropped.
    test::TunnelRig rig(false);
    AuthService auth(&rig.api, AuthStore(authFile));
    auth.setHostNameSource([] { return QStringLiteral("ro-host"); });
    SessionController session(&auth);
    await(session.bootstrap());
    QVERIFY(session.isLoggedIn());
    TunnelController tunnel(&rig.api, &rig.engine, &session);
    tunnel.setTimings(test::shortTimings());
    tunnel.setProbeEndpoints({rig.url(QStringLiteral("/egress"))}, {rig.url(QStringLiteral("/ip"))});
    await(tunnel.loadLastNodeAsync());
    QVERIFY(await(tunnel.connectAsync(QStringLiteral("vless-reality"))));
    QVERIFY2(tunnel.isConnected(), qPrintable(tunnel.errorMessage()));
    await(tunnel.setRoutingModeAsync(QStringLiteral("global")));
    QCOMPARE(tunnel.routingMode(), QStringLiteral("global"));
    NodesCache::save({Json{{"code", "jp-1"}}});
    AnnouncementDismiss::dismiss(QStringLiteral("公告"));
    ConfigRepository config(&rig.api);
    await(config.bootstrap());
    QVERIFY(config.hasState());
    await(tunnel.disconnectAsync());
    QVERIFY(tunnel.isIdle());
    QVERIFY(!LastNode::load());

    // Signing out cannot rewrite the file: the user is told, and nothing crashes.
    QVERIFY(!await(session.logout()) || session.isLoggedOut());
}

TORVEL_TEST_GUILESS_MAIN(TstCorruptState)
#include "tst_corrupt_state.moc"
