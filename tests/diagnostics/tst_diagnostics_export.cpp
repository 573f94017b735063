// "导出诊断日志": the zip writer's archives read back by an independent reader, the default file
// name, the summary, and one export with every member present and no credential in any of them.
#include "core/config/config_repository.h"
#include "core/logging/log_categories.h"
#include "core/logging/program_log.h"
#include "core/net/api_client.h"
#include "core/storage/zip_writer.h"
#include "core/vpn/tunnel_controller.h"
#include "features/diagnostics/diagnostic_summary.h"
#include "features/diagnostics/diagnostics_export.h"

#include "support/coro_wait.h"
#include "support/fake_vpn_engine.h"
#include "support/scripted_process_runner.h"
#include "support/secret_list.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"
#include "zip_reader.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace torvel;
using torvel::test::await;

namespace {

// The values here are repeated by hand elsewhere: the controller secret also sits in kCoreDocument
// under clash_api, and the hysteria2 password reappears in the engine log line of the archive
// test. Change a literal in one place and the other copy must follow, or the secret scan looks for
// the wrong text.
const QString kControllerSecret = QStringLiteral("ctl-Secret-4711");
const QString kAccessToken = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.access-Token-0815");
const QString kCoreDocument = QStringLiteral(
    R"({"outbounds":[{"type":"vless","uuid":"11111111-2222-3333-4444-555555555555"},)"
    R"({"type":"hysteria2","password":"hy2-Secret-pw"},{"type":"wireguard","private_key":"WGprivKEY0123456789abcdef="}],)"
    R"("experimental":{"clash_api":{"secret":"ctl-Secret-4711"}}})");

// Creates the parent folders first, because QFile::open does not. False means the open failed or
// fewer bytes were taken than given. The file is closed when f leaves scope, so it can be read
// back as soon as the call returns.
bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// An unreadable file and an empty one both give an empty array, so a caller has to check the
// content to notice a failed read.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// QtTest runs the slots in the order declared, after initTestCase has pointed the environment at
// _dir. All of them share that one folder, so log files written by the archive test are still
// there when the later export tests run.
class TstDiagnosticsExport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void zipMembersReadBack_data();
    void zipMembersReadBack();
    void defaultFileNameHasTheLocalTime();
    void summaryNamesEveryFact();
    void archiveHoldsEveryMemberAndNoSecret();
    void unwritablePlaceIsWorded();
    void dialogChoosesThePlace();

private:
    // Must stay under the same folder that initTestCase puts in TORVEL_DATA_DIR.
    QString dataFile(const QString &name) const { return _dir.filePath(QStringLiteral("data/") + name); }
    // An export rig over a fake engine that ran a core with credentials.
    struct Rig {
        // Member order matters: destruction runs backwards, so the exporter goes first, then the
        // repository and the tunnel, and only then the runner, engine and api whose addresses were
        // handed out in makeRig.
        ApiClient api{QStringLiteral("http://127.0.0.1:9")};
        test::FakeVpnEngine engine;
        test::ScriptedProcessRunner runner;
        std::unique_ptr<TunnelController> tunnel;
        std::unique_ptr<ConfigRepository> repository;
        DiagnosticsExport exporter;
    };
    std::unique_ptr<Rig> makeRig();

    QTemporaryDir _dir;
};

void TstDiagnosticsExport::initTestCase()
{
    // A failure here makes QtTest skip the remaining slots, so none of them runs against an
    // invalid folder.
    QVERIFY(_dir.isValid());
    qputenv("TORVEL_DATA_DIR", _dir.filePath(QStringLiteral("data")).toUtf8());
    qputenv("TORVEL_CONTROLLER_SECRET", kControllerSecret.toUtf8());
    // The tray log lives in the temporary folder.
    QDir().mkpath(_dir.filePath(QStringLiteral("tmp")));
    // Qt takes its temporary path from TMPDIR on Unix, while Windows consults TMP, hence both are
    // set.
    qputenv("TMPDIR", _dir.filePath(QStringLiteral("tmp")).toUtf8());
    qputenv("TMP", _dir.filePath(QStringLiteral("tmp")).toUtf8());
}

void TstDiagnosticsExport::zipMembersReadBack_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    // Left uninitialized because the loop below overwrites all 65536 bytes.
    QByteArray noise(64 * 1024, Qt::Uninitialized);
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator generator(22);
    // The upper bound is exclusive, giving 0 to 255, the full range of a byte.
    for (char &c : noise)
        c = char(generator.bounded(256));
    QTest::newRow("empty") << QStringLiteral("empty.txt") << QByteArray();
    QTest::newRow("one byte") << QStringLiteral("one.txt") << QByteArray("x");
    // One line is 61 bytes, so 5000 copies make 305000 bytes. The size check then allows less than
    // 305000 / 10 + 400 = 30900, which only real compression can reach.
    QTest::newRow("log text deflates") << QStringLiteral("logs/torvel.log")
                                       << QByteArray("2026-12-18T09:15:02.114  info  torvel.net  GET /v1/nodes 200\n").repeated(5000);
    QTest::newRow("noise is stored") << QStringLiteral("noise.bin") << noise;
    // Name and content both need multi-byte UTF-8, and the reader must return the name unchanged
    // for the lookup by key to work.
    QTest::newRow("chinese name") << QStringLiteral("诊断/摘要.txt") << QStringLiteral("隧道状态: connected").toUtf8();
}

void TstDiagnosticsExport::zipMembersReadBack()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    ZipWriter zip;
    // The member under test sits between two small ones, so a wrong size or offset for it would
    // also spoil what is read for its neighbours.
    zip.add(QStringLiteral("first.txt"), QByteArray("before"));
    zip.add(name, data);
    zip.add(QStringLiteral("last.txt"), QByteArray("after"));
    const QByteArray archive = zip.archive();
    QString error;
    const QMap<QString, QByteArray> members = test::readZip(archive, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Needed beside the content checks: QMap::value returns an empty array for an absent key, so
    // in the "empty" row a lost member would otherwise compare equal.
    QCOMPARE(members.size(), 3);
    QCOMPARE(members.value(name), data);
    QCOMPARE(members.value(QStringLiteral("first.txt")), QByteArray("before"));
    QCOMPARE(members.value(QStringLiteral("last.txt")), QByteArray("after"));
    // Text that repeats is stored deflated; noise is never stored larger than it is.
    QVERIFY(archive.size() < data.size() / 10 + 400 || data.size() < 1000 || name == QLatin1String("noise.bin"));
    // Holds for every row. The 400 bytes leave room for zip headers, names and the two small
    // neighbours; for the noise row the archive must stay below 65536 + 400 = 65936.
    QVERIFY(archive.size() < data.size() + 400);
}

void TstDiagnosticsExport::defaultFileNameHasTheLocalTime()
{
    // The time is passed in, so the result does not depend on the clock. A QDateTime built from
    // date and time alone is local time, and 9:15:02 must come out zero-padded as 091502.
    QCOMPARE(DiagnosticsExport::defaultFileName(QDateTime(QDate(2026, 12, 18), QTime(9, 15, 2))),
             QStringLiteral("TorvelVPN-诊断-20261218-091502.zip"));
    QVERIFY(QFileInfo(DiagnosticsExport::defaultFolder()).isDir());
}

void TstDiagnosticsExport::summaryNamesEveryFact()
{
    // The last node and the core version are deliberately left unset, to see the placeholders "—"
    // and "未能获取" in the summary.
    DiagnosticFacts facts;
    facts.createdAt = QDateTime(QDate(2026, 12, 18), QTime(9, 15, 2));
    facts.programVersion = QStringLiteral("1.0.20261110");
    facts.systemName = QStringLiteral("Windows 10 Version 22H2 (winnt 10.0.19045)");
    facts.dataFolder = QStringLiteral("C:\\Users\\u\\AppData\\Roaming\\com.halvarn\\TorvelVPN");
    facts.routingMode = QStringLiteral("global");
    facts.tunnelState = QStringLiteral("failed");
    facts.configVersion = 7;
    facts.configSource = QStringLiteral("cache");
    // Splitting makes contains() compare whole lines, so extra text after a value fails the test,
    // which a substring search would let through.
    const QStringList lines = diagnosticSummary(facts).split(QLatin1Char('\n'));
    for (const QString &line : {QStringLiteral("程序版本: 1.0.20261110"),
                                QStringLiteral("系统: Windows 10 Version 22H2 (winnt 10.0.19045)"),
                                QStringLiteral("数据目录: C:\\Users\\u\\AppData\\Roaming\\com.halvarn\\TorvelVPN"),
                                QStringLiteral("分流模式: global"), QStringLiteral("上次节点: —"),
                                QStringLiteral("隧道状态: failed"), QStringLiteral("配置版本: 7 (cache)"),
                                QStringLiteral("内核版本: 未能获取")})
        QVERIFY2(lines.contains(line), qPrintable(line));
}

std::unique_ptr<TstDiagnosticsExport::Rig> TstDiagnosticsExport::makeRig()
{
    // The rig lives on the heap because pointers to its members are passed on below; they stay
    // valid when the unique_ptr is returned.
    auto rig = std::make_unique<Rig>();
    rig->engine.configText = kCoreDocument;
    rig->engine.stepLog = QStringLiteral("FATAL[0000] start service: initialize inbound/tun[tun-in]: configure tun interface");
    rig->engine.engineLogFiles = {dataFile(QStringLiteral("winbox.log")), dataFile(QStringLiteral("winbox.log.1"))};
    rig->engine.coreExecutablePath = QStringLiteral("/opt/torvel/bin/sing-box");
    // Answers any process run with exit code 0 and two lines of output; the summary check looks
    // for the first line.
    rig->runner.setFallback(test::ScriptedProcessRunner::exited(0, "sing-box version 1.12.0 (torvel-devcore)\nEnvironment: go1.22\n"));
    rig->tunnel = std::make_unique<TunnelController>(&rig->api, &rig->engine, nullptr);
    rig->repository = std::make_unique<ConfigRepository>(nullptr, ConfigCache(_dir.filePath(QStringLiteral("config"))));
    // Bootstrap is finished before the exporter gets the repository, so an export does not meet it
    // half loaded.
    await(rig->repository->bootstrap());
    rig->exporter.setTunnel(rig->tunnel.get());
    rig->exporter.setRepository(rig->repository.get());
    rig->exporter.setProcessRunner(&rig->runner);
    return rig;
}

void TstDiagnosticsExport::archiveHoldsEveryMemberAndNoSecret()
{
    test::Watchdog watchdog;
    // The engine log as a careless core might leave it: credentials in plain sight.
    const QByteArray rawEngineLine = QStringLiteral("2026-12-18T09:15:02.114  [singbox:err] Authorization: Bearer %1 "
                                                    R"({"password":"hy2-Secret-pw"} secret=%2)")
                                         .arg(kAccessToken, kControllerSecret).toUtf8() + '\n';
    QVERIFY(writeFile(dataFile(QStringLiteral("winbox.log")), rawEngineLine));
    QVERIFY(writeFile(dataFile(QStringLiteral("winbox.log.1")), "2026-12-18T09:00:00.000  --- start: protocol=vless-reality\n"));
    QVERIFY(writeFile(_dir.filePath(QStringLiteral("tmp/torvel-tray.log")), "tray add=1 lightTheme=0 tip=Torvel VPN\n"));
    // Install and uninstall bracket the two log calls, so they land in the data folder's
    // torvel.log before the export reads it.
    ProgramLog::install(dataFile(QStringLiteral("torvel.log")));
    qCInfo(lcNet) << "GET /v1/nodes 200 (84 ms)";
    // Without noquote() Qt would quote the string and escape its inner quotes, and the file would
    // not hold plain JSON.
    qCInfo(lcAuth).noquote() << QStringLiteral(R"({"access_token":"%1"})").arg(kAccessToken);
    ProgramLog::uninstall();

    auto rig = makeRig();
    QSignalSpy notices(&rig->exporter, &DiagnosticsExport::notice);
    // Has no .zip ending on purpose: the exporter must append it, as the notice text and the
    // read-back below expect.
    const QString target = _dir.filePath(QStringLiteral("out/TorvelVPN-诊断-20261218-091502"));
    // The export does not create this folder itself; unwritablePlaceIsWorded relies on that.
    QDir().mkpath(_dir.filePath(QStringLiteral("out")));
    QVERIFY(await(rig->exporter.exportTo(target)));
    QCOMPARE(notices.count(), 1);
    QCOMPARE(notices.first().first().toString(), QStringLiteral("诊断日志已导出：TorvelVPN-诊断-20261218-091502.zip"));

    QString error;
    const QMap<QString, QByteArray> members = test::readZip(readFile(target + QStringLiteral(".zip")), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // QMap keys come out sorted, so the expected list is in sort order and not in the order of
    // adding. "torvel-tray.log" precedes "torvel.log" because '-' sorts before '.'.
    QCOMPARE(members.keys(), (QStringList{QStringLiteral("core/singbox-windows.json"), QStringLiteral("core/step-log.txt"),
                                          QStringLiteral("logs/torvel-tray.log"), QStringLiteral("logs/torvel.log"),
                                          QStringLiteral("logs/winbox.log"), QStringLiteral("logs/winbox.log.1"),
                                          QStringLiteral("summary.txt")}));
    const QString summary = QString::fromUtf8(members.value(QStringLiteral("summary.txt")));
    for (const QString &line : {QStringLiteral("程序版本: " TORVEL_VERSION), QStringLiteral("分流模式: smart"),
                                QStringLiteral("隧道状态: idle"), QStringLiteral("内核版本: sing-box version 1.12.0 (torvel-devcore)"),
                                QStringLiteral("数据目录: ") + QDir::toNativeSeparators(_dir.filePath(QStringLiteral("data")))})
        QVERIFY2(summary.contains(line), qPrintable(summary));
    // An export may run exactly one process, with "version" as its sole argument.
    QCOMPARE(rig->runner.calls().size(), 1);
    QCOMPARE(rig->runner.calls().first().arguments, QStringList{QStringLiteral("version")});
    const QString document = QString::fromUtf8(members.value(QStringLiteral("core/singbox-windows.json")));
    // An emptied document would pass the secret scan too, so this asks for both a surviving plain
    // value and the mask. The checks after it do the same for the logs.
    QVERIFY2(document.contains(QLatin1String("\"vless\"")) && document.contains(QLatin1String("******")), qPrintable(document));
    QVERIFY(members.value(QStringLiteral("core/step-log.txt")).contains("configure tun interface"));
    QVERIFY(members.value(QStringLiteral("logs/torvel.log")).contains("torvel.net  GET /v1/nodes 200"));
    QVERIFY(members.value(QStringLiteral("logs/winbox.log.1")).contains("--- start: protocol=vless-reality"));
    QVERIFY(members.value(QStringLiteral("logs/torvel-tray.log")).contains("tray add=1"));

    test::SecretList secrets;
    secrets.addFromCoreDocument(kCoreDocument);
    secrets.add(kAccessToken, QStringLiteral("access token"));
    secrets.add(kControllerSecret, QStringLiteral("controller secret"));
    // Positive control: the engine log on disk holds them, so the check below can fail.
    QVERIFY(!secrets.foundIn(QString::fromUtf8(rawEngineLine)).isEmpty());
    // Second control, for the core document: its credentials must be detectable before masking.
    QVERIFY(!secrets.foundIn(kCoreDocument).isEmpty());
    for (auto it = members.begin(); it != members.end(); ++it)
        QVERIFY2(secrets.foundIn(QString::fromUtf8(it.value())).isEmpty(),
                 qPrintable(it.key() + QStringLiteral(" holds ") + secrets.foundIn(QString::fromUtf8(it.value()))));
}

void TstDiagnosticsExport::unwritablePlaceIsWorded()
{
    test::Watchdog watchdog;
    auto rig = makeRig();
    QSignalSpy notices(&rig->exporter, &DiagnosticsExport::notice);
    // Nothing creates these parent folders, so the export must return false and still emit one
    // notice, worded for the user.
    QVERIFY(!await(rig->exporter.exportTo(_dir.filePath(QStringLiteral("no/such/folder/x.zip")))));
    QCOMPARE(notices.count(), 1);
    QCOMPARE(notices.first().first().toString(), QStringLiteral("导出失败：无法写入所选位置，请换一个文件夹"));
}

void TstDiagnosticsExport::dialogChoosesThePlace()
{
    test::Watchdog watchdog;
    auto rig = makeRig();
    QSignalSpy notices(&rig->exporter, &DiagnosticsExport::notice);
    QString suggested;
    // Empty at first, which the chooser returns as a cancelled dialog. Both variables are captured
    // by reference, so the test can change the answer between two runs and read the suggested
    // path.
    std::optional<QString> answer;
    rig->exporter.setFileChooser([&suggested, &answer](QString, QString path, QString) -> QCoro::Task<std::optional<QString>> {
        suggested = path;
        const std::optional<QString> chosen = answer;  // a copy: QCoro's co_return moves from what it names
        co_return chosen;
    });

    // Cancelled: nothing written, nothing said.
    rig->exporter.start();
    // start() hands back no result, so the test spins the event loop until the exporter is idle.
    QTRY_VERIFY(!rig->exporter.busy());
    QVERIFY(suggested.startsWith(DiagnosticsExport::defaultFolder()));
    QVERIFY(QFileInfo(suggested).fileName().startsWith(QStringLiteral("TorvelVPN-诊断-")));
    // Zero here also means the single notice awaited below belongs to the second run.
    QCOMPARE(notices.count(), 0);

    answer = _dir.filePath(QStringLiteral("chosen.zip"));
    rig->exporter.start();
    QTRY_COMPARE(notices.count(), 1);
    QCOMPARE(notices.first().first().toString(), QStringLiteral("诊断日志已导出：chosen.zip"));
    // The notice and the end of the busy state are awaited separately, so the test does not depend
    // on both coming at once.
    QTRY_VERIFY(!rig->exporter.busy());
    // Relies on answer still holding its path after the chooser ran, which the copy inside the
    // lambda ensures.
    QVERIFY(QFileInfo(*answer).size() > 0);
}

TORVEL_TEST_GUILESS_MAIN(TstDiagnosticsExport)
#include "tst_diagnostics_export.moc"
