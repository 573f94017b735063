// Black-box tests of torvel-devservice over HTTP.
#include "support/devservice_process.h"

#include <QtTest>

using torvel::test::DevserviceProcess;

class TstDevservice : public QObject {
    Q_OBJECT

private slots:
    void demoAccountSignsIn();
};

void TstDevservice::demoAccountSignsIn()
{
    DevserviceProcess::Options options;
    options.seedDemo = true;
    DevserviceProcess service(options);
    QVERIFY2(service.start(), qPrintable(service.log()));
    const QString token = service.login(DevserviceProcess::demoEmail, DevserviceProcess::demoPassword);
    QVERIFY2(!token.isEmpty(), qPrintable(service.log()));
    const auto me = service.get(QStringLiteral("/v1/me"), token);
    QCOMPARE(me.status, 200);
    QCOMPARE(me.code(), 0);
    QCOMPARE(me.data().value("subscription").toObject().value("plan_name").toString(), QStringLiteral("季卡"));
    QCOMPARE(service.stop(), 0);
}

QTEST_GUILESS_MAIN(TstDevservice)
#include "tst_devservice.moc"
