/*
 * Checks how _friendly turns raw connection errors into the text shown to the user. One data table
 * feeds a single comparison, so a new wording needs a row and no new code. The rows fix three
 * things: which fragments are recognised, which one wins when several occur, and what happens to
 * text that matches nothing. Fragments match anywhere in the text and without regard to case, so
 * moving a rule inside _friendly can change the answer for mixed messages.
 */
#include "features/connect/connect_wording.h"
#include "support/test_main.h"

#include <QtTest>

using torvel::connect::_friendly;

class ConnectWordingTest : public QObject {
    Q_OBJECT
private slots:
    void friendly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString noServer = QStringLiteral("无法连接服务器，请检查网络");
        const QString cut = QStringLiteral("连接被中断，请重试");
        const QString login = QStringLiteral("登录已过期，请重新登录");
        QTest::newRow("host lookup") << "Failed host lookup: 'x'" << noServer;
        QTest::newRow("no address") << "no address associated with hostname" << noServer;
        QTest::newRow("refused") << "Connection refused" << QStringLiteral("节点暂时不可用，请稍后重试");
        QTest::newRow("unreachable") << "Network is unreachable" << QStringLiteral("网络不可用，请检查网络连接");
        QTest::newRow("no route") << "No route to host" << QStringLiteral("网络不可用，请检查网络连接");
        QTest::newRow("closed") << "Connection closed before full header was received" << cut;
        QTest::newRow("terminated") << "Connection terminated during handshake" << cut;
        QTest::newRow("write failed") << "Write failed" << QStringLiteral("网络中断，请检查网络后重试");
        QTest::newRow("reset") << "Connection reset by peer" << QStringLiteral("网络中断，请检查网络后重试");
        QTest::newRow("broken pipe") << "Broken pipe" << QStringLiteral("网络中断，请检查网络后重试");
        QTest::newRow("socketexception") << "SocketException: OS Error" << noServer;
        QTest::newRow("clientexception") << "ClientException: oops" << noServer;
        // The sheet words a timeout as a request timeout and knows no "超时" row.
        QTest::newRow("timeout") << "TimeoutException" << QStringLiteral("请求超时，请检查网络后重试");
        // This text says timeout in Chinese only, so the English "timeout" rule does not apply and
        // it comes back as it went in.
        QTest::newRow("chinese timeout unchanged") << QStringLiteral("连接超时（申请配置）") << QStringLiteral("连接超时（申请配置）");
        QTest::newRow("no subscription") << QStringLiteral("还没有有效订阅") << QStringLiteral("还没有有效订阅，请先购买套餐");
        QTest::newRow("expired") << QStringLiteral("订阅已过期") << QStringLiteral("订阅已过期，请续费后重试");
        QTest::newRow("devices") << QStringLiteral("在线设备数已达上限") << QStringLiteral("在线设备数已达上限，请先下线其他设备");
        QTest::newRow("access token") << QStringLiteral("访问令牌无效") << login;
        // The digits 401 are found inside port 4010, so matching is by substring and not by whole
        // number.
        QTest::newRow("401 in a port") << "proxy at 10.0.0.1:4010 refused us" << login;
        QTest::newRow("refresh token") << QStringLiteral("刷新令牌无效") << login;
        // Order: "connection closed" (row 6) wins over "timeout" (row 13) and "401" (row 18).
        QTest::newRow("closed before timeout") << "connection closed: timeout 401" << cut;
        QTest::newRow("timeout before 401") << "timeout on :401" << QStringLiteral("请求超时，请检查网络后重试");
        QTest::newRow("apiexception") << QStringLiteral("ApiException(403, forbidden): 套餐不支持该节点 ") << QStringLiteral("套餐不支持该节点");
        // The text after the last colon is kept and trimmed: "a" and "b" are dropped here.
        QTest::newRow("apiexception many colons") << QStringLiteral("ApiException: a: b:  最后一段") << QStringLiteral("最后一段");
        // With no colon to cut at, the whole text is kept and trimmed.
        QTest::newRow("apiexception no colon") << QStringLiteral("  ApiException 出错了  ") << QStringLiteral("ApiException 出错了");
        // Nothing follows the colon, so the result is an empty string and not the original text.
        QTest::newRow("apiexception ends in colon") << QStringLiteral("ApiException:") << QString();
        // "timed out" does not contain "timeout", so this stays untranslated.
        QTest::newRow("timed out unchanged") << "Connection timed out" << "Connection timed out";
        QTest::newRow("unknown unchanged") << QStringLiteral("请先登录") << QStringLiteral("请先登录");
    }
    void friendly()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(_friendly(text), expected);
    }
};

TORVEL_TEST_GUILESS_MAIN(ConnectWordingTest)
#include "tst_connect_wording.moc"
