// The core's job object for real: a process the program put in its job ends when the program
// ends, however it ends (here: at once, as if killed, leaving the process running); one left outside
// the job outlives it. The tests' executable plays all three parts: the test, a "program" and a
// "core", each started under this test's name.
#include "core/vpn/core_job_win.h"

#include "support/test_main.h"

#include <QCoreApplication>
#include <QProcess>
#include <QtTest>

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

const QString kTestName = QStringLiteral("tst_core_job");

// A core that would run for a minute.
int runCore()
{
    Sleep(60000);
    return 0;
}

// A program that starts a core, puts it in its job when asked, prints the core's process number
// and ends at once, as a killed program would: nothing stops the core on the way out.
int runProgram(int argc, char *argv[], bool useJob)
{
    QCoreApplication app(argc, argv);
    QProcess core;
    core.start(QCoreApplication::applicationFilePath(), {kTestName, QStringLiteral("--core")});
    if (!core.waitForStarted(10000))
        return 2;
    const qint64 pid = core.processId();
    if (useJob && !torvel::win::addToKillOnCloseJob(static_cast<unsigned long>(pid)))
        return 3;
    std::printf("%lld\n", static_cast<long long>(pid));
    std::fflush(stdout);
    std::_Exit(0);
}

} // namespace

class TestCoreJob : public QObject {
    Q_OBJECT

private slots:
    void coreEndsWithTheProgram_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("coreEnds");
        QTest::newRow("in the job") << "--program-with-job" << true;
        QTest::newRow("outside the job") << "--program-without-job" << false;
    }

    void coreEndsWithTheProgram()
    {
        QFETCH(QString, mode);
        QFETCH(bool, coreEnds);
        QProcess program;
        program.start(QCoreApplication::applicationFilePath(), {kTestName, mode});
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitCode(), 0);
        const qint64 pid = program.readAllStandardOutput().trimmed().toLongLong();
        QVERIFY(pid > 0);

        HANDLE core = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
        QVERIFY(core);
        // In the job the core ends at once; outside it, it is still running a while later.
        const bool ended = WaitForSingleObject(core, coreEnds ? 15000 : 2000) == WAIT_OBJECT_0;
        if (!ended)
            TerminateProcess(core, 0);
        CloseHandle(core);
        QCOMPARE(ended, coreEnds);
    }
};

static int runCoreJobTest(int argc, char *argv[])
{
    const QByteArray role = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (role == "--core")
        return runCore();
    if (role == "--program-with-job" || role == "--program-without-job")
        return runProgram(argc, argv, role == "--program-with-job");
    QCoreApplication app(argc, argv);
    TestCoreJob test;
    return QTest::qExec(&test, argc, argv);
}
TORVEL_TEST_PROGRAM(runCoreJobTest)

#include "tst_core_job.moc"
