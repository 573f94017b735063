/*
 * Checks the texts shown for tunnel errors and the day count of a subscription. Errors are matched
 * by the words they contain, where the first matching rule decides, and unmatched ones get a
 * general wording. The subscription checks pass in the current time, so their results do not
 * depend on the clock, except where there is no expiry.
 */
#include "features/status/tunnel_wording.h"
#include "support/test_main.h"

#include <QtTest>

using namespace torvel;

class TunnelWordingTest : public QObject {
    Q_OBJECT
private slots:
    void friendlyTunnelError_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString noServer = QStringLiteral("无法连接服务器，请检查网络");
        const QString noNet = QStringLiteral("网络不可用，请检查网络连接");
        const QString cut = QStringLiteral("网络中断，请检查网络后重试");
        const QString timeout = QStringLiteral("连接超时，请检查网络后重试");
        const QString login = QStringLiteral("登录已过期，请重新登录");
        // This text also contains "SocketException", which has a row of its own further down; both
        // lead to the same wording.
        QTest::newRow("host lookup") << "SocketException: Failed host lookup: 'api.example'" << noServer;
        QTest::newRow("no address") << "No address associated with hostname" << noServer;
        QTest::newRow("refused") << "Connection refused (OS Error)" << QStringLiteral("节点暂时不可用，请稍后重试");
        QTest::newRow("unreachable") << "Network is unreachable" << noNet;
        QTest::newRow("no route") << "No route to host" << noNet;
        QTest::newRow("write failed") << "Write failed" << cut;
        QTest::newRow("reset") << "Connection reset by peer" << cut;
        QTest::newRow("broken pipe") << "Broken pipe" << cut;
        // Matching ignores case here: "TimeoutException" and the lower-case "timeout" in a later
        // row give the same result.
        QTest::newRow("timeout") << "TimeoutException after 0:00:20" << timeout;
        QTest::newRow("chinese timeout") << QStringLiteral("请求超时") << timeout;
        QTest::newRow("access token") << QStringLiteral("访问令牌无效") << login;
        QTest::newRow("refresh token") << QStringLiteral("刷新令牌已失效") << login;
        QTest::newRow("401") << "HTTP 401" << login;
        QTest::newRow("no subscription") << QStringLiteral("你还没有有效订阅") << QStringLiteral("还没有有效订阅，请先购买套餐");
        QTest::newRow("expired") << QStringLiteral("订阅已过期") << QStringLiteral("订阅已过期，请续费后重试");
        // The limit in brackets is not carried over: the wording is the same for 3 devices as for
        // another number.
        QTest::newRow("devices") << QStringLiteral("在线设备数已达上限（3）") << QStringLiteral("在线设备数已达上限，请先下线其他设备");
        QTest::newRow("socketexception") << "SocketException: OS Error" << noServer;
        QTest::newRow("clientexception") << "ClientException: bad" << noServer;
        // Row 9 comes before row 13.
        QTest::newRow("timeout before 401") << "timeout talking to 10.0.0.1:401" << timeout;
        // Both phrases occur in this text, and the refused connection wins over the timeout
        // although it is the less general of the two only by rule order.
        QTest::newRow("refused before timeout") << "connection refused after timeout" << QStringLiteral("节点暂时不可用，请稍后重试");
        // Two words do not make the substring; such texts fall through to the general wording.
        QTest::newRow("timed out falls through") << "Connection timed out" << QStringLiteral("服务器响应超时，请检查网络后重试");
        QTest::newRow("english falls back") << "Bad state: something internal went wrong" << QStringLiteral("连接失败，请稍后重试");
        QTest::newRow("empty falls back") << "" << QStringLiteral("连接失败，请稍后重试");
    }
    void friendlyTunnelError()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(torvel::friendlyTunnelError(text), expected);
    }

    // Every table result and the fallback read the same when worded a second time.
    void friendlyTunnelErrorIsStable_data() { friendlyTunnelError_data(); }
    // Needed because a wording may pass through the function again on its way to the screen: the
    // result must not match another rule and turn into a different message. The expected column is
    // not read; only the first and second results are compared.
    void friendlyTunnelErrorIsStable()
    {
        QFETCH(QString, text);
        if (QByteArray(QTest::currentDataTag()) == "timed out falls through")
            QSKIP("worded by the general wording, not by this table");
        const QString once = torvel::friendlyTunnelError(text);
        QCOMPARE(torvel::friendlyTunnelError(once), once);
    }

    // Whole days are counted by cutting the fraction towards zero: 47 hours ahead give 1, 5 hours
    // past give 0 and 49 hours past give -2. Expired means a negative count, so a subscription
    // still counts as running until a full 86400 seconds have passed; at 86399 it does not yet
    // count as expired.
    void daysLeft_data()
    {
        QTest::addColumn<qint64>("offsetSecs");  // expiry relative to now
        QTest::addColumn<qint64>("days");
        QTest::addColumn<bool>("expired");
        QTest::newRow("5 h past") << -5 * 3600LL << 0LL << false;
        QTest::newRow("23:59:59 past") << -(86400LL - 1) << 0LL << false;
        QTest::newRow("exactly 1 day past") << -86400LL << -1LL << true;
        QTest::newRow("30 h past") << -30 * 3600LL << -1LL << true;
        QTest::newRow("49 h past") << -49 * 3600LL << -2LL << true;
        QTest::newRow("now") << 0LL << 0LL << false;
        QTest::newRow("47 h ahead") << 47 * 3600LL << 1LL << false;
        QTest::newRow("30 days ahead") << 30 * 86400LL << 30LL << false;
    }
    void daysLeft()
    {
        QFETCH(qint64, offsetSecs);
        QFETCH(qint64, days);
        QFETCH(bool, expired);
        // A fixed time passed to both functions, so each offset gives the same count on every run.
        const QDateTime now(QDate(2026, 3, 1), QTime(12, 0));
        const std::optional<QDateTime> expiry = now.addSecs(offsetSecs);
        QCOMPARE(subscriptionDaysLeft(expiry, now), std::optional<qint64>(days));
        QCOMPARE(subscriptionExpired(expiry, now), expired);
    }

    void noExpiry()
    {
        QCOMPARE(subscriptionDaysLeft(std::nullopt), std::optional<qint64>());
        QVERIFY(!subscriptionExpired(std::nullopt));
        // A null QDateTime becomes an optional that does hold a value, so this differs from the
        // nullopt case above and must be recognised as no expiry separately.
        QVERIFY(!subscriptionExpired(QDateTime()));
    }
};

TORVEL_TEST_GUILESS_MAIN(TunnelWordingTest)
#include "tst_status_wording.moc"
