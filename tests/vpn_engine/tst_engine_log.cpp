#include "core/vpn/core_vpn_engine.h"
#include "core/vpn/engine_log.h"
#include "support/test_main.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace torvel;
using namespace std::chrono;

namespace {

system_clock::time_point at(qint64 millis, int extraMicros)
{
    return system_clock::time_point(microseconds(millis * 1000 + extraMicros));
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestEngineLog : public QObject {
    Q_OBJECT

private slots:
    void timestampFormat_data()
    {
        QTest::addColumn<int>("micros");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("whole milliseconds") << 0 << "";
        QTest::newRow("with microseconds") << 42 << "042";
        QTest::newRow("999 microseconds") << 999 << "999";
    }
    // Local time, no zone, three digits of milliseconds and the microseconds only when not zero.
    void timestampFormat()
    {
        QFETCH(int, micros);
        QFETCH(QString, suffix);
        const QDateTime local(QDate(2026, 12, 17), QTime(9, 5, 7, 123), Qt::LocalTime);
        const QString text = EngineLog::timestamp(at(local.toMSecsSinceEpoch(), micros));
        QCOMPARE(text, QStringLiteral("2026-12-17T09:05:07.123") + suffix);
        QCOMPARE(EngineLog::formatLine(at(local.toMSecsSinceEpoch(), micros), QStringLiteral("msg")),
                 text + QStringLiteral("  msg\n"));
    }

    void appendsUtf8Lines()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sub/winbox.log"));
        EngineLog log(path);
        log.append(QStringLiteral("first"));
        log.append(QStringLiteral("自动修复成功（网卡名 torvel-tun2）"));
        const QStringList lines = QString::fromUtf8(readAll(path)).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[2].isEmpty());
        const QRegularExpression format(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?  (.*)$)"));
        QCOMPARE(format.match(lines[0]).captured(2), QStringLiteral("first"));
        QCOMPARE(format.match(lines[1]).captured(2), QStringLiteral("自动修复成功（网卡名 torvel-tun2）"));

        // A second log object on the same file appends; nothing is truncated.
        EngineLog again(path);
        again.append(QStringLiteral("third"));
        QVERIFY(readAll(path).startsWith(lines[0].toUtf8()));
        QVERIFY(readAll(path).endsWith("  third\n"));
    }

    // Once the file passes the limit it becomes winbox.log.1; one previous file is kept.
    void rotatesPastTheLimit()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("winbox.log"));
        const QString previous = path + QStringLiteral(".1");
        EngineLog log(path, 100);
        const QString block = QString(40, QLatin1Char('a'));
        log.append(block + QStringLiteral("1"));   // ~66 bytes
        log.append(block + QStringLiteral("2"));   // ~132 bytes: over the limit, but only noticed next time
        QVERIFY(!QFile::exists(previous));
        log.append(block + QStringLiteral("3"));   // rotates first, then writes into a fresh file
        QVERIFY(readAll(previous).contains(block.toUtf8() + "1\n"));
        QVERIFY(readAll(previous).contains(block.toUtf8() + "2\n"));
        QVERIFY(readAll(path).endsWith(block.toUtf8() + "3\n"));
        QVERIFY(!readAll(path).contains(block.toUtf8() + "2\n"));

        log.append(block + QStringLiteral("4"));
        log.append(block + QStringLiteral("5"));   // second rotation replaces the old .1
        QVERIFY(readAll(previous).contains(block.toUtf8() + "3\n"));
        QVERIFY(!readAll(previous).contains(block.toUtf8() + "1\n"));
        QVERIFY(readAll(path).endsWith(block.toUtf8() + "5\n"));
    }

    // A folder that cannot be written is no reason to fail.
    void failuresAreSwallowed()
    {
        EngineLog log(QStringLiteral("/proc/torvel-no-such-dir/winbox.log"));
        log.append(QStringLiteral("ignored"));
        EngineLog empty{QString()};
        empty.append(QStringLiteral("ignored"));
    }

    // The core's standard-error tail: at most the last 8000 characters plus one chunk.
    void stepLogKeepsTheTail()
    {
        QString log(7990, QLatin1Char('a'));
        CoreVpnEngine::appendStepLog(log, QString(20, QLatin1Char('b')));
        QCOMPARE(log.size(), 8010);   // still short enough before the chunk: kept whole
        CoreVpnEngine::appendStepLog(log, QStringLiteral("cc"));
        QCOMPARE(log.size(), 8002);
        QVERIFY(log.startsWith(QString(7980, QLatin1Char('a')) + QLatin1Char('b')));
        QVERIFY(log.endsWith(QStringLiteral("bcc")));
    }
};

TORVEL_TEST_GUILESS_MAIN(TestEngineLog)
#include "tst_engine_log.moc"
