// The end signals of a POSIX desktop (SIGTERM, SIGINT, SIGHUP) as events on the event loop. On
// Windows the console's events and the session's end reach the host window instead.
#include "runner/end_signals.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"

#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace torvel;
using namespace torvel::runner;

class TstEndSignals : public QObject {
    Q_OBJECT

private slots:
    // A signal to end becomes one event on the event loop; the handler does nothing else.
    void endSignals_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void endSignals()
    {
        QFETCH(int, signal);
        test::Watchdog watchdog;
        EndSignals watch;
        QSignalSpy received(&watch, &EndSignals::received);
        QCOMPARE(::raise(signal), 0);
        QCOMPARE(received.size(), 0);  // not inside the handler
        QTRY_COMPARE(received.size(), 1);
        QTest::qWait(20);
        QCOMPARE(received.size(), 1);
    }

    // A child between fork and exec (the core being started) still carries the handler: there a
    // stop's SIGTERM keeps its default meaning and ends the child; the program hears nothing.
    void endSignalInAForkedChild()
    {
        test::Watchdog watchdog;
        EndSignals watch;
        QSignalSpy received(&watch, &EndSignals::received);
        const pid_t child = ::fork();
        if (child == 0) {
            ::raise(SIGTERM);
            ::_exit(0);
        }
        QVERIFY(child > 0);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGTERM);
        QTest::qWait(50);
        QCOMPARE(received.size(), 0);
    }
};

TORVEL_TEST_MAIN(TstEndSignals)
#include "tst_end_signals.moc"
