// The program log: every category lands in torvel.log with time, level and category; the file is
// rotated past its limit with three files kept; secrets are masked in the file and on the console;
// QT_LOGGING_RULES (set by CTest for this test) silences what it names.
#include "core/logging/log_categories.h"
#include "core/logging/program_log.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace torvel;

namespace {

QStringList g_console;
QtMessageHandler g_testHandler = nullptr;

// Stands for the console: what the program log hands on after writing.
void console(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_console << message;
    if (g_testHandler)
        g_testHandler(type, context, message);
}

QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TstProgramLog : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void linesCarryTimeLevelAndCategory_data();
    void linesCarryTimeLevelAndCategory();
    void rulesFromTheEnvironmentApply();
    void rotatesAndKeepsThreeFiles();
    void secretsAreMaskedInFileAndConsole_data();
    void secretsAreMaskedInFileAndConsole();

private:
    QString logPath() const { return _dir->filePath(QStringLiteral("torvel.log")); }
    QString logText() const { return readAll(logPath()); }

    std::unique_ptr<QTemporaryDir> _dir;
};

void TstProgramLog::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
    g_console.clear();
    g_testHandler = qInstallMessageHandler(console);
    ProgramLog::install(logPath(), 4096);
}

void TstProgramLog::cleanup()
{
    ProgramLog::uninstall();
    qInstallMessageHandler(g_testHandler);
    g_testHandler = nullptr;
}

void TstProgramLog::linesCarryTimeLevelAndCategory_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");  // level and category as the line shows them
    QTest::newRow("net info") << 0 << QStringLiteral("info  torvel.net");
    QTest::newRow("auth warning") << 1 << QStringLiteral("warning  torvel.auth");
    QTest::newRow("vpn debug") << 2 << QStringLiteral("debug  torvel.vpn");
    QTest::newRow("tray info") << 3 << QStringLiteral("info  torvel.tray");
    QTest::newRow("config critical") << 4 << QStringLiteral("critical  torvel.config");
    QTest::newRow("uncategorised") << 5 << QStringLiteral("debug  default");
}

void TstProgramLog::linesCarryTimeLevelAndCategory()
{
    QFETCH(int, kind);
    QFETCH(QString, expected);
    const QString message = QStringLiteral("message %1 自动重连").arg(kind);
    switch (kind) {
    case 0: qCInfo(lcNet).noquote() << message; break;
    case 1: qCWarning(lcAuth).noquote() << message; break;
    case 2: qCDebug(lcVpn).noquote() << message; break;
    case 3: qCInfo(lcTray).noquote() << message; break;
    case 4: qCCritical(lcConfig).noquote() << message; break;
    default: qDebug().noquote() << message; break;
    }
    const QStringList lines = logText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    static const QRegularExpression shape(
        QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?  (\S+  \S+)  (.*)$)"));
    const QRegularExpressionMatch match = shape.match(lines.first());
    QVERIFY2(match.hasMatch(), qPrintable(lines.first()));
    QCOMPARE(match.captured(2), expected);
    QCOMPARE(match.captured(3), message);
    // The message also reaches the console as it was.
    QCOMPARE(g_console, QStringList{message});
}

void TstProgramLog::rulesFromTheEnvironmentApply()
{
    // CTest runs this test with QT_LOGGING_RULES=torvel.engine.debug=false.
    qCDebug(lcEngine) << "engine detail";
    qCInfo(lcEngine) << "engine summary";
    qCDebug(lcNet) << "net detail";
    const QString text = logText();
    QVERIFY2(!text.contains(QLatin1String("engine detail")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("engine summary")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("net detail")), qPrintable(text));
}

void TstProgramLog::rotatesAndKeepsThreeFiles()
{
    // 4 KiB per file here; 200 lines of about 100 bytes fill five files' worth.
    const QString filler(80, QLatin1Char('x'));
    for (int i = 0; i < 200; ++i)
        qCInfo(lcNet).noquote() << QStringLiteral("line %1 ").arg(i, 3, 10, QLatin1Char('0')) + filler;

    const QStringList files = ProgramLog::files();
    QCOMPARE(files, (QStringList{logPath(), logPath() + QStringLiteral(".1"), logPath() + QStringLiteral(".2")}));
    QVERIFY(!QFileInfo::exists(logPath() + QStringLiteral(".3")));
    for (const QString &f : files)
        QVERIFY2(QFileInfo(f).size() <= 4096 + 200, qPrintable(f));
    // Newest in the current file, older ones behind it in order, the oldest gone.
    QVERIFY(readAll(logPath()).contains(QLatin1String("line 199 ")));
    const QString oldest = readAll(files.last());
    const QString middle = readAll(files.at(1));
    const int firstKept = oldest.mid(oldest.indexOf(QLatin1String("line ")) + 5, 3).toInt();
    QVERIFY(firstKept > 0);
    QVERIFY(!oldest.contains(QLatin1String("line 000 ")));
    QVERIFY(middle.mid(middle.indexOf(QLatin1String("line ")) + 5, 3).toInt() > firstKept);
}

void TstProgramLog::secretsAreMaskedInFileAndConsole_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("secret");
    QTest::newRow("bearer header") << QStringLiteral("Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.abc.def")
                                   << QStringLiteral("eyJhbGciOiJIUzI1NiJ9.abc.def");
    QTest::newRow("token members") << QStringLiteral(R"({"access_token":"acc-Token-123456","refresh_token":"ref-Token-654321"})")
                                   << QStringLiteral("Token-");
    QTest::newRow("core credentials") << QStringLiteral(R"({"uuid":"11111111-2222-3333","password":"hy2-Secret-pw","private_key":"WGpriv=")")
                                      << QStringLiteral("hy2-Secret-pw");
    QTest::newRow("cut-off document") << QStringLiteral(R"("uuid": "11111111-2222-3333-4444-5555)") << QStringLiteral("11111111");
}

void TstProgramLog::secretsAreMaskedInFileAndConsole()
{
    QFETCH(QString, message);
    QFETCH(QString, secret);
    qCWarning(lcNet).noquote() << message;
    const QString text = logText();
    QVERIFY2(text.contains(QLatin1String("******")), qPrintable(text));
    QVERIFY2(!text.contains(secret), qPrintable(text));
    QCOMPARE(g_console.size(), 1);
    QVERIFY2(!g_console.first().contains(secret), qPrintable(g_console.first()));
}

TORVEL_TEST_GUILESS_MAIN(TstProgramLog)
#include "tst_program_log.moc"
