/*
 * Runs ConfigCache and ConfigRepository against a temporary folder and a local HTTP server. A test
 * queues the server's answers, calls bootstrap() to load the newest cached document or the
 * built-in one, then refresh() to ask /v1/config, waiting for each with await. A good answer
 * replaces the state and is written to the cache; a 304 or a failure leaves both as they were. The
 * cache keeps versioned documents but a single tag file, so the tag follows the last save and not
 * the highest version. A second repository over the same folder plays the part of the next
 * application start.
 */
#include "core/config/config_repository.h"
#include "core/net/api_client.h"

#include "support/closed_port.h"
#include "support/coro_wait.h"
#include "support/http_fixture_server.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"
#include "support/json_to_string.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;
using namespace torvel;
using torvel::test::await;
using torvel::test::closedPort;
using torvel::test::FixtureResponse;
using torvel::test::HttpFixtureServer;

namespace {

// The time stamp and lifetime are fixed, so two calls with equal arguments dump to the same text;
// the check of the cached file relies on that. The announcement shows which document is in use.
Json document(int version, const char *announcement)
{
    Json doc = Json::object();
    doc["version"] = version;
    doc["updated_at"] = "2026-12-01T00:00:00Z";
    doc["ttl_seconds"] = 600;
    // The double braces make a list holding one name and value pair, which the JSON type turns
    // into an object.
    doc["sections"] = Json{{"texts", Json{{"announcement", announcement}}}};
    return doc;
}

// A missing file and an empty one both read as an empty string. Where the difference matters, the
// test has to check the folder listing too.
QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// QFile does not create folders, so the path is made first. A failed QVERIFY in a helper records
// the failure but returns only from the helper, not from the calling test.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

// Qt Test calls init and cleanup around every test function and again for each data row, so each
// starts with an empty folder and a server without queued answers.
class TstConfigRepository : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void versionOf_data();
    void versionOf();
    void cacheKeepsThreeHighestVersions();
    void cacheLatestIsChosenByNumber();
    void noCacheNoNetworkStaysBuiltin();
    void firstRefreshCachesThenNotModifiedKeepsCache();
    void versionGoingBackKeepsBothFiles();
    void answerWithoutEtagKeepsTheOldTag();
    void documentWithoutVersionIsVersionZero();
    void corruptNewestCacheFallsBackToBuiltin();
    void failedRefreshKeepsTheDocumentSilently_data();
    void failedRefreshKeepsTheDocumentSilently();
    void bindingPropertiesFollowTheState();

private:
    std::unique_ptr<ConfigRepository> repository(const QString &baseUrl = {});
    // The folder is only named here and not created, so it may be absent until something is saved.
    QString cacheFolder() const { return _dir->filePath(QStringLiteral("config")); }
    QStringList cacheFiles() const;

    std::unique_ptr<QTemporaryDir> _dir;
    std::unique_ptr<HttpFixtureServer> _server;
    // Each call of repository() replaces the client. A repository made earlier was handed the old
    // raw pointer, so it must be gone by then; the tests that need a second one put the first in a
    // block.
    std::unique_ptr<ApiClient> _api;
};

void TstConfigRepository::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    _server = std::make_unique<HttpFixtureServer>();
}

// The client goes before the server it talks to, and the folder goes last. This also runs after a
// failed test.
void TstConfigRepository::cleanup()
{
    _api.reset();
    _server.reset();
    _dir.reset();
}

// An empty address selects the fixture server; tests without a network pass an address of their
// own.
std::unique_ptr<ConfigRepository> TstConfigRepository::repository(const QString &baseUrl)
{
    _api = std::make_unique<ApiClient>(baseUrl.isEmpty() ? _server->baseUrl() : baseUrl);
    return std::make_unique<ConfigRepository>(_api.get(), ConfigCache(cacheFolder()));
}

// Sorting by name puts config_etag.txt before the config_v files, which the expected lists depend
// on. A missing folder gives an empty list.
QStringList TstConfigRepository::cacheFiles() const
{
    return QDir(cacheFolder()).entryList(QDir::Files, QDir::Name);
}

void TstConfigRepository::versionOf_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("version");
    QTest::newRow("plain") << "config_v12.json" << qint64(12);
    // Only the file name counts: the digits in the folder 2024 are ignored. The next row expects
    // the same with backslashes on any platform.
    QTest::newRow("unix path") << "/data/2024/config_v7.json" << qint64(7);
    QTest::newRow("windows path") << "C:\\data\\v9\\config_v3.json" << qint64(3);
    // The first run of digits wins, so the 2 after "backup" has no effect.
    QTest::newRow("first digit run") << "config_v5_backup2.json" << qint64(5);
    QTest::newRow("no digits") << "config_vx.json" << qint64(0);
    // The number exceeds the qint64 maximum of about 9.2e18 and gives 0, the same as a name
    // without digits.
    QTest::newRow("too long") << "config_v99999999999999999999.json" << qint64(0);
}

void TstConfigRepository::versionOf()
{
    QFETCH(QString, file);
    QTEST(ConfigCache::_versionOf(file), "version");
}

void TstConfigRepository::cacheKeepsThreeHighestVersions()
{
    const ConfigCache cache(cacheFolder());
    for (int v = 1; v <= 4; ++v)
        cache.save(v, QStringLiteral("etag-%1").arg(v), QStringLiteral(R"({"version":%1})").arg(v));
    // Saving 1 to 4 leaves 2, 3 and 4: the fourth save pushes out the lowest version.
    QCOMPARE(cacheFiles(), (QStringList{"config_etag.txt", "config_v2.json", "config_v3.json", "config_v4.json"}));
    QCOMPARE(readFile(cacheFolder() + QStringLiteral("/config_etag.txt")), QStringLiteral("etag-4"));
    // Saving an old version again keeps the three highest, whatever was written last.
    cache.save(1, QStringLiteral("etag-1"), QStringLiteral(R"({"version":1})"));
    // Version 1 was written last but is lower than 2, 3 and 4, so it does not stay.
    QCOMPARE(cacheFiles(), (QStringList{"config_etag.txt", "config_v2.json", "config_v3.json", "config_v4.json"}));
}

void TstConfigRepository::cacheLatestIsChosenByNumber()
{
    const ConfigCache cache(cacheFolder());
    QVERIFY(!cache.latest());
    // The texts are not JSON, which shows that the cache stores and returns them unparsed.
    cache.save(10, QStringLiteral("  tag-10 \n"), QStringLiteral("ten"));
    cache.save(9, QStringLiteral("tag-9"), QStringLiteral("nine"));
    const std::optional<CachedConfig> latest = cache.latest();
    QVERIFY(latest);
    QCOMPARE(latest->text, QStringLiteral("ten"));  // 10 > 9 although 9 was written later
    // There is one tag for all versions, so the tag of the last save comes back beside the text of
    // version 10.
    QCOMPARE(latest->etag, QStringLiteral("tag-9"));
    QFile::remove(cacheFolder() + QStringLiteral("/config_etag.txt"));
    // A missing tag file does not hide the document; the tag is merely empty.
    QCOMPARE(cache.latest()->etag, QString());
}

void TstConfigRepository::noCacheNoNetworkStaysBuiltin()
{
    test::Watchdog watchdog;
    auto repo = repository(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    QSignalSpy changed(repo.get(), &ConfigRepository::changed);
    // Before bootstrap there is no state at all, which is different from holding the built-in
    // document.
    QVERIFY(!repo->state());
    await(repo->bootstrap());
    QCOMPARE(repo->state()->source, ConfigSource::builtin);
    await(repo->refresh());
    QCOMPARE(repo->state()->source, ConfigSource::builtin);
    QCOMPARE(repo->state()->config.toJson(), builtinConfig().toJson());
    QCOMPARE(changed.count(), 3);  // bootstrap, start of refresh, end of refresh
    // A failed refresh must leave no cache file behind; whether the folder itself was created does
    // not matter.
    QVERIFY(!QDir(cacheFolder()).exists() || cacheFiles().isEmpty());
}

void TstConfigRepository::firstRefreshCachesThenNotModifiedKeepsCache()
{
    test::Watchdog watchdog;
    _server->enqueue("GET", "/v1/config", FixtureResponse::envelope(document(3, "v3")).withHeader("ETag", "\"e3\""));
    {
        auto repo = repository();
        await(repo->bootstrap());
        QCOMPARE(repo->state()->source, ConfigSource::builtin);
        await(repo->refresh());
        QCOMPARE(repo->state()->source, ConfigSource::network);
        QCOMPARE(repo->state()->config.announcement(), QStringLiteral("v3"));
        // The tag is kept with its quotes, because it has to go back to the server unchanged.
        QCOMPARE(repo->etag(), QStringLiteral("\"e3\""));
    }
    QCOMPARE(cacheFiles(), (QStringList{"config_etag.txt", "config_v3.json"}));
    // The file holds the document taken out of the envelope, not the whole answer.
    QCOMPARE(readFile(cacheFolder() + QStringLiteral("/config_v3.json")),
             QString::fromStdString(document(3, "v3").dump()));
    const auto first = _server->requests().at(0);
    // With no tag known yet, the request must not be conditional: a 304 would leave the
    // application without a document.
    QVERIFY(!first.hasHeader("If-None-Match"));
    QCOMPARE(first.queryValue(QStringLiteral("platform")), QStringLiteral("android"));
    QCOMPARE(first.queryValue(QStringLiteral("app_version")), QStringLiteral("0.1.0"));

    // Next start: the cached document, and a conditional request that the service answers 304.
    _server->enqueue("GET", "/v1/config", FixtureResponse::text(304, {}, {}));
    auto repo = repository();
    QSignalSpy changed(repo.get(), &ConfigRepository::changed);
    await(repo->bootstrap());
    QCOMPARE(repo->state()->source, ConfigSource::cache);
    QCOMPARE(repo->state()->config.announcement(), QStringLiteral("v3"));
    await(repo->refresh());
    // A 304 confirms the cached document, so the source stays cache and does not become network.
    QCOMPARE(repo->state()->source, ConfigSource::cache);
    QCOMPARE(repo->state()->config.version(), 3);
    QCOMPARE(_server->requests().at(1).header("If-None-Match"), QByteArray("\"e3\""));
    // The three signals are one from bootstrap and two from refresh, at its start and end,
    // although the document stayed the same.
    QCOMPARE(changed.count(), 3);
    QCOMPARE(cacheFiles(), (QStringList{"config_etag.txt", "config_v3.json"}));
}

// The server's word counts over the version number: after 7 it sends 6, and the running state
// takes 6 as a network document.
void TstConfigRepository::versionGoingBackKeepsBothFiles()
{
    test::Watchdog watchdog;
    _server->enqueue("GET", "/v1/config", FixtureResponse::envelope(document(7, "v7")).withHeader("ETag", "t7"));
    _server->enqueue("GET", "/v1/config", FixtureResponse::envelope(document(6, "v6")).withHeader("ETag", "t6"));
    {
        auto repo = repository();
        await(repo->bootstrap());
        await(repo->refresh());
        QCOMPARE(repo->state()->config.version(), 7);
    }
    {
        auto repo = repository();
        await(repo->bootstrap());
        await(repo->refresh());
        QCOMPARE(repo->state()->config.version(), 6);
        QCOMPARE(repo->state()->source, ConfigSource::network);
    }
    QCOMPARE(cacheFiles(), (QStringList{"config_etag.txt", "config_v6.json", "config_v7.json"}));
    QCOMPARE(readFile(cacheFolder() + QStringLiteral("/config_etag.txt")), QStringLiteral("t6"));
    auto repo = repository();
    await(repo->bootstrap());
    QCOMPARE(repo->state()->source, ConfigSource::cache);
    // The next start goes by the highest file number and loads 7, but the tag still comes from the
    // last save, which was version 6.
    QCOMPARE(repo->state()->config.version(), 7);
    QCOMPARE(repo->etag(), QStringLiteral("t6"));
}

void TstConfigRepository::answerWithoutEtagKeepsTheOldTag()
{
    test::Watchdog watchdog;
    // Seeding the cache directly gives the repository a tag and a document from an earlier run
    // without a request.
    ConfigCache(cacheFolder()).save(1, QStringLiteral("old-tag"), QString::fromStdString(document(1, "v1").dump()));
    _server->enqueue("GET", "/v1/config", FixtureResponse::envelope(document(2, "v2")));
    auto repo = repository();
    await(repo->bootstrap());
    QCOMPARE(repo->etag(), QStringLiteral("old-tag"));
    await(repo->refresh());
    QCOMPARE(repo->state()->config.version(), 2);
    // An answer without an ETag header does not clear the known tag, neither in memory nor in the
    // file, although the document moves from version 1 to 2.
    QCOMPARE(repo->etag(), QStringLiteral("old-tag"));
    QCOMPARE(readFile(cacheFolder() + QStringLiteral("/config_etag.txt")), QStringLiteral("old-tag"));
    QCOMPARE(cacheFiles(), (QStringList{"config_etag.txt", "config_v1.json", "config_v2.json"}));
}

void TstConfigRepository::documentWithoutVersionIsVersionZero()
{
    test::Watchdog watchdog;
    _server->enqueue("GET", "/v1/config", FixtureResponse::envelope({{"sections", {{"texts", {{"announcement", "x"}}}}}}));
    auto repo = repository();
    await(repo->bootstrap());
    await(repo->refresh());
    // The listing proves that the tag file exists even without a tag. The read below could not
    // show that, since a missing file reads as empty too.
    QCOMPARE(cacheFiles(), (QStringList{"config_etag.txt", "config_v0.json"}));
    QCOMPARE(readFile(cacheFolder() + QStringLiteral("/config_etag.txt")), QString());
}

void TstConfigRepository::corruptNewestCacheFallsBackToBuiltin()
{
    test::Watchdog watchdog;
    ConfigCache(cacheFolder()).save(4, QStringLiteral("t4"), QString::fromStdString(document(4, "v4").dump()));
    // The text breaks off inside an array, so it cannot be parsed. It is written past the cache,
    // which leaves the tag of version 4 in place, and 5 becomes the highest number.
    writeFile(cacheFolder() + QStringLiteral("/config_v5.json"), "{\"version\": 5, \"sections\": [");
    auto repo = repository(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    await(repo->bootstrap());
    // The older good version is not tried; the tag is still taken from the cache.
    QCOMPARE(repo->state()->source, ConfigSource::builtin);
    QCOMPARE(repo->etag(), QStringLiteral("t4"));
}

// The failures lie at different depths: an HTTP error, an envelope with a nonzero code, a document
// whose version is text, an envelope without data, and a body that is not JSON. Four of them
// arrive with status 200, so the status alone does not decide.
void TstConfigRepository::failedRefreshKeepsTheDocumentSilently_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("500") << 500 << QByteArray(R"({"code":50000,"message":"boom"})");
    QTest::newRow("error envelope") << 200 << QByteArray(R"({"code":1,"message":"no"})");
    QTest::newRow("wrong header type") << 200 << QByteArray(R"({"code":0,"data":{"version":"9"}})");
    QTest::newRow("no data") << 200 << QByteArray(R"({"code":0})");
    QTest::newRow("not json") << 200 << QByteArray("<html>");
}

void TstConfigRepository::failedRefreshKeepsTheDocumentSilently()
{
    test::Watchdog watchdog;
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    ConfigCache(cacheFolder()).save(4, QStringLiteral("t4"), QString::fromStdString(document(4, "v4").dump()));
    _server->enqueue("GET", "/v1/config", FixtureResponse::text(status, body, "application/json"));
    auto repo = repository();
    await(repo->bootstrap());
    // The spy is attached after bootstrap, so it counts just the two signals at the start and end
    // of the refresh.
    QSignalSpy changed(repo.get(), &ConfigRepository::changed);
    await(repo->refresh());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(repo->state()->source, ConfigSource::cache);
    QCOMPARE(repo->state()->config.version(), 4);
    QCOMPARE(repo->etag(), QStringLiteral("t4"));
    // The wrong-type row carries version "9"; no file for it may appear, so a document has to be
    // read successfully before it is saved.
    QCOMPARE(cacheFiles(), (QStringList{"config_etag.txt", "config_v4.json"}));
}

void TstConfigRepository::bindingPropertiesFollowTheState()
{
    test::Watchdog watchdog;
    Json doc = document(2, "公告");
    doc["sections"]["welfare"] = Json::parse(R"({"enabled":true,"title":"活动","links":[{"title":"a","url":"app://plans"}]})");
    _server->enqueue("GET", "/v1/config", FixtureResponse::envelope(doc));
    auto repo = repository();
    // The properties can be read before bootstrap: they answer from an empty document, which is
    // why the label shows its default.
    QCOMPARE(repo->property("hasState").toBool(), false);
    QCOMPARE(repo->property("adDisclosureLabel").toString(), QStringLiteral("广告"));  // empty document
    await(repo->bootstrap());
    QCOMPARE(repo->property("source").toString(), QStringLiteral("builtin"));
    QCOMPARE(repo->property("plans").toList().size(), 1);
    await(repo->refresh());
    QCOMPARE(repo->property("source").toString(), QStringLiteral("network"));
    QCOMPARE(repo->property("announcement").toString(), QStringLiteral("公告"));
    QCOMPARE(repo->property("welfare").toMap().value("title").toString(), QStringLiteral("活动"));
    QCOMPARE(repo->property("payChannels").toList().size(), 2);
    QCOMPARE(repo->property("adSlot").toMap().value("visible").toBool(), false);
    // The fetched document replaces the built-in one and is not merged with it. It has no plans,
    // so the one plan seen after bootstrap is gone, while the absent pay section still yields the
    // two default channels.
    QVERIFY(repo->property("plans").toList().isEmpty());
    QCOMPARE(repo->property("config").value<AppConfig>().version(), 2);
}

TORVEL_TEST_GUILESS_MAIN(TstConfigRepository)
#include "tst_config_repository.moc"
