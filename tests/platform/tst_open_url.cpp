/*
 * Checks which URLs openExternalUrl accepts and which system launchers it tries, in what order,
 * until one succeeds. Most slots script a ScriptedProcessRunner with an outcome per program, pass
 * it through open(), then compare the returned bool and the recorded calls with what is expected.
 * The launcher set is an argument, so the Windows and Linux orders are both tested on either
 * system. The last two slots leave the scripts aside and run real programs through
 * systemProcessRunner() to check exit codes, captured output and time limits.
 */
#include <QtTest>

#include "core/platform/open_url.h"
#include "support/coro_wait.h"
#include "support/scripted_process_runner.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"

using torvel::UrlLauncherSet;
using torvel::test::ScriptedProcessRunner;

namespace {

// Waits for the coroutine to finish, so the slots can stay plain functions. The runner is passed
// by address and must live until the wait ends.
bool open(ScriptedProcessRunner &runner, const QString &url, UrlLauncherSet set)
{
    return torvel::test::await(torvel::openExternalUrl(url, &runner, set));
}

} // namespace

class TestOpenUrl : public QObject {
    Q_OBJECT
private slots:
    void refusedWithoutStartingAnything_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("empty") << "";
        QTest::newRow("blank") << "   ";
        QTest::newRow("no scheme") << "www.example.test/pay";
        QTest::newRow("relative path") << "/pay/order";
        // The space inside the host makes the URL invalid, although its scheme alone would be
        // accepted.
        QTest::newRow("unparsable") << "http://exa mple.test/";
        QTest::newRow("file") << "file:///C:/Windows/System32/calc.exe";
        QTest::newRow("file upper case") << "FILE:///etc/passwd";
        QTest::newRow("settings") << "ms-settings:network";
        QTest::newRow("javascript") << "javascript:alert(1)";
        QTest::newRow("mail") << "mailto:a@example.test";
        // The drive letter and colon read as a one-letter scheme, so this is a different case from
        // the rows without a scheme.
        QTest::newRow("drive letter") << "C:\\Windows\\notepad.exe";
    }

    void refusedWithoutStartingAnything()
    {
        QFETCH(QString, url);
        torvel::test::Watchdog watchdog;
        for (auto set : {UrlLauncherSet::Windows, UrlLauncherSet::Linux}) {
            ScriptedProcessRunner runner;
            // Every program would succeed here, so a URL that got as far as a launcher would turn
            // the result true and leave a recorded call.
            runner.setFallback(ScriptedProcessRunner::exited(0));
            QVERIFY(!open(runner, url, set));
            QVERIFY(runner.calls().isEmpty());
        }
    }

    void firstWindowsLauncherStopsTheRest()
    {
        torvel::test::Watchdog watchdog;
        ScriptedProcessRunner runner;
        runner.setFallback(ScriptedProcessRunner::exited(0));
        // The spaces around the URL are dropped before launch: the argument compared below has
        // none.
        QVERIFY(open(runner, QStringLiteral("  https://pay.example.test/order?id=7  "), UrlLauncherSet::Windows));
        QCOMPARE(runner.calls().size(), 1);
        QCOMPARE(runner.calls()[0].program, QStringLiteral("rundll32"));
        QCOMPARE(runner.calls()[0].arguments,
                 (QStringList{"url.dll,FileProtocolHandler", "https://pay.example.test/order?id=7"}));
    }

    void windowsLaunchersInOrder()
    {
        torvel::test::Watchdog watchdog;
        ScriptedProcessRunner runner;
        // A launcher that cannot start and one that exits with 1 both pass the URL on to the next;
        // exit code 0 from the third makes the whole call true.
        runner.script(QStringLiteral("rundll32"), ScriptedProcessRunner::notStarted());
        runner.script(QStringLiteral("explorer.exe"), ScriptedProcessRunner::exited(1));
        runner.script(QStringLiteral("powershell"), ScriptedProcessRunner::exited(0));
        // In PowerShell a lone apostrophe would end the literal and the semicolon would start a
        // new statement. Doubling turns it's into it''s, which keeps both characters inside the
        // literal.
        const QString url = QStringLiteral("https://example.test/it's;calc");
        QVERIFY(open(runner, url, UrlLauncherSet::Windows));
        QCOMPARE(runner.programs(), (QStringList{"rundll32", "explorer.exe", "powershell"}));
        QCOMPARE(runner.calls()[1].arguments, QStringList{url});
        // The URL is one single-quoted PowerShell literal with its quotes doubled.
        QCOMPARE(runner.calls()[2].arguments,
                 (QStringList{"-NoProfile", "-WindowStyle", "Hidden", "-Command",
                              "Start-Process 'https://example.test/it''s;calc'"}));
    }

    void allLaunchersFailing()
    {
        torvel::test::Watchdog watchdog;
        ScriptedProcessRunner runner;
        // Three kinds of failure, a nonzero exit, a timeout and a failed start, each move on to
        // the next launcher. The result is false only once the list is used up.
        runner.script(QStringLiteral("rundll32"), ScriptedProcessRunner::exited(5));
        runner.script(QStringLiteral("explorer.exe"), ScriptedProcessRunner::timedOut());
        runner.script(QStringLiteral("powershell"), ScriptedProcessRunner::notStarted());
        QVERIFY(!open(runner, QStringLiteral("http://example.test/"), UrlLauncherSet::Windows));
        QCOMPARE(runner.calls().size(), 3);
    }

    void linuxLaunchers()
    {
        torvel::test::Watchdog watchdog;
        ScriptedProcessRunner runner;
        runner.script(QStringLiteral("xdg-open"), ScriptedProcessRunner::exited(3));
        runner.script(QStringLiteral("gio"), ScriptedProcessRunner::exited(0));
        // The upper-case scheme is accepted, and the launchers receive it in lower case.
        QVERIFY(open(runner, QStringLiteral("HTTPS://example.test/welfare"), UrlLauncherSet::Linux));
        QCOMPARE(runner.programs(), (QStringList{"xdg-open", "gio"}));
        QCOMPARE(runner.calls()[0].arguments, QStringList{"https://example.test/welfare"});
        QCOMPARE(runner.calls()[1].arguments, (QStringList{"open", "https://example.test/welfare"}));

        // A fresh runner keeps the calls recorded above out of this check, where success of the
        // first launcher must leave gio untried.
        ScriptedProcessRunner first;
        first.setFallback(ScriptedProcessRunner::exited(0));
        QVERIFY(open(first, QStringLiteral("http://127.0.0.1:8787/pay"), UrlLauncherSet::Linux));
        QCOMPARE(first.programs(), QStringList{"xdg-open"});
    }

    void realRunnerRunsPrograms()
    {
        torvel::test::Watchdog watchdog;
        auto &runner = torvel::systemProcessRunner();
#ifdef Q_OS_WIN
        const QString shell = QStringLiteral("cmd");
        // No space may stand before the ampersand or the redirection, since cmd's echo would print
        // it and the exact comparison of the output would fail.
        const QStringList script{QStringLiteral("/c"), QStringLiteral("echo out& echo err>&2& exit 3")};
        const QByteArray newline("\r\n");
        const QString slowProgram = QStringLiteral("ping");
        // Ping waits about a second between requests, so 31 of them last some 30 seconds, like the
        // sleep in the other branch.
        const QStringList slowArgs{QStringLiteral("-n"), QStringLiteral("31"), QStringLiteral("127.0.0.1")};
#else
        const QString shell = QStringLiteral("sh");
        const QStringList script{QStringLiteral("-c"), QStringLiteral("echo out; echo err >&2; exit 3")};
        const QByteArray newline("\n");
        const QString slowProgram = QStringLiteral("sleep");
        const QStringList slowArgs{QStringLiteral("30")};
#endif
        const auto done = torvel::test::await(runner.run(shell, script, std::chrono::seconds(10)));
        QVERIFY(done.started);
        QVERIFY(!done.timedOut);
        QCOMPARE(done.exitCode, 3);
        QCOMPARE(done.stdOut, "out" + newline);
        QCOMPARE(done.stdErr, "err" + newline);

        QElapsedTimer clock;
        clock.start();
        // The limit of 200 ms is far below the program's 30 seconds, so finishing in under 10
        // seconds shows that the run ended at the limit and did not wait for the program.
        const auto slow = torvel::test::await(
            runner.run(slowProgram, slowArgs, std::chrono::milliseconds(200)));
        QVERIFY(slow.timedOut);
        QVERIFY(!slow.succeeded());
        QVERIFY(clock.elapsed() < 10000);
    }

    void realRunnerReportsAMissingLauncher()
    {
        // The real runner on a program that does not exist: not started, so not a success.
        torvel::test::Watchdog watchdog;
        QElapsedTimer clock;
        clock.start();
        // The 5-second limit lies above the 4-second bound checked below, so a runner that sat out
        // the limit would fail the test.
        const auto result = torvel::test::await(torvel::systemProcessRunner().run(
            QStringLiteral("torvel-no-such-launcher"), {QStringLiteral("http://127.0.0.1/")}, std::chrono::seconds(5)));
        QVERIFY(!result.started);
        QVERIFY(!result.succeeded());
        QVERIFY(clock.elapsed() < 4000);  // at once, not after the time limit
    }
};

TORVEL_TEST_GUILESS_MAIN(TestOpenUrl)
#include "tst_open_url.moc"
