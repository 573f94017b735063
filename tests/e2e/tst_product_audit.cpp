// Runs the product audit (product_audit_host.cpp: the whole program with a Qt Test inside it)
// in a child process, inside this test's private network namespace, against the local service
// seeded with the demo account and the stand-in core. The child's findings are this test's.
// TORVEL_AUDIT_SHOTS, when set, names the folder the audit writes its pictures to.
#include "support/local_program.h"
#include "support/netns.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace torvel::test;

class TstProductAudit : public QObject {
    Q_OBJECT

private slots:
    void audit()
    {
        TORVEL_REQUIRE_NETNS();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        LocalProgram program(dir.path());
        QVERIFY2(program.start({}), qPrintable(program.log()));

        QProcess host;
        host.setProcessEnvironment(program.environment(QStringLiteral("audit")));
        // The audit's own report goes straight to this test's output, also if this test is cut short.
        host.setProcessChannelMode(QProcess::ForwardedChannels);
        host.start(QStringLiteral(TORVEL_PRODUCT_AUDIT_HOST), {});
        QVERIFY2(host.waitForStarted(), qPrintable(host.errorString()));
        // Generous for a busy machine; a stuck visit ends in the child's own waits first.
        const bool ended = QTest::qWaitFor([&] { return host.state() == QProcess::NotRunning; }, 420000);
        if (!ended) {
            host.kill();
            host.waitForFinished(5000);
        }
        QVERIFY2(ended, "the audit did not end");
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
        QVERIFY2(host.exitCode() == 0, "the audit found faults (see its output above)");
        program.stop();
    }
};

TORVEL_NETNS_TEST_MAIN(TstProductAudit)
#include "tst_product_audit.moc"
