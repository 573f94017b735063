/*
 * Checks how failures turn into the message a user reads. Table slots feed three kinds of input,
 * plain text, TransportError kinds and ApiException messages, and compare each result with the
 * fixed wordings below; a last slot covers failures that fit none of these tables. Text goes
 * through friendlyError, while typed errors go through userMessage, which has to agree with
 * friendlyError when an exception carries nothing but text. The transport tables also hold
 * TransportError::text() to words that text-based classification depends on.
 */
#include <QtTest>

#include "core/net/api_exception.h"
#include "core/net/error_wording.h"
#include "core/net/transport_error.h"
#include "support/test_main.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

using torvel::ApiException;
using torvel::TransportError;
using Kind = TransportError::Kind;

namespace {

// The expected wordings are spelled out here as literals, so changing a message in the library
// makes the matching rows fail until these are changed as well.
const QString kTls = QStringLiteral("安全连接失败，请检查网络环境");
const QString kTimeout = QStringLiteral("服务器响应超时，请检查网络后重试");
const QString kLookup = QStringLiteral("无法解析服务器地址，请检查网络后重试");
const QString kConnect = QStringLiteral("无法连接服务器，请检查网络后重试");
const QString kFormat = QStringLiteral("服务器返回数据异常，请稍后重试或升级客户端");
const QString kProtocol = QStringLiteral("与服务器通信异常，请稍后重试");
const QString kFallback = QStringLiteral("操作失败，请稍后重试");

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class TestErrorWording : public QObject {
    Q_OBJECT
private slots:
    // Failures that exist only as text: the substring tests and the cleaning rules.
    void friendlyError_data()
    {
        // Column names and types must match the QFETCH calls in friendlyError(). A plain string
        // literal streamed into a row is stored as a QString.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        QTest::newRow("handshake") << "HandshakeException: Handshake error in client" << kTls;
        QTest::newRow("certificate") << "CERTIFICATE_VERIFY_FAILED: certificate has expired" << kTls;
        QTest::newRow("timeout") << "TimeoutException after 0:00:20.000000" << kTimeout;
        // Holds both a connection word and a timeout phrase in capitals, so the match must ignore
        // case and the timeout test must win.
        QTest::newRow("timed out beats connection") << "Connection TIMED OUT while reading" << kTimeout;
        // The lookup phrase has to win over the SocketException name, which by itself gives the
        // connection wording in the "socket exception" row.
        QTest::newRow("failed host lookup") << "SocketException: Failed host lookup: 'api.example'" << kLookup;
        QTest::newRow("nodename nor servname with socket word")
            << "SocketException: nodename nor servname provided" << kLookup;
        QTest::newRow("refused") << "Connection refused" << kConnect;
        QTest::newRow("connection closed") << "Connection closed before full header was received" << kConnect;
        QTest::newRow("unreachable") << "network is unreachable" << kConnect;
        QTest::newRow("no route") << "No route to host" << kConnect;
        QTest::newRow("reset") << "Connection reset by peer" << kConnect;
        QTest::newRow("broken pipe") << "Broken pipe" << kConnect;
        QTest::newRow("socket exception") << "SocketException: OS Error" << kConnect;
        QTest::newRow("format") << "FormatException: Unexpected character" << kFormat;
        QTest::newRow("http exception") << "HttpException: Invalid response line" << kProtocol;

        QTest::newRow("short type prefix dropped") << "Exception: 订阅已过期" << QStringLiteral("订阅已过期");
        QTest::newRow("nine-letter type name") << "StateFail: 请先登录后再试" << QStringLiteral("请先登录后再试");
        // The dropped prefix may contain a space, so it is not limited to a single type name.
        QTest::newRow("bad state prefix") << "Bad state: 隧道已建立但无法上网" << QStringLiteral("隧道已建立但无法上网");
        // The colon sits at index 30, too far in to count as a type prefix. The "ApiException(401,
        // -1)" row below has its colon at index 21 and does lose its prefix, so the limit lies
        // between the two.
        QTest::newRow("colon at 30 keeps everything")
            << QString(30, QChar(0x9519)) + ": 说明" << QString(30, QChar(0x9519)) + ": 说明";
        QTest::newRow("colon at 0 keeps everything") << ": 开头" << QStringLiteral(": 开头");
        QTest::newRow("white space collapsed") << "  节点\n\t维护中  " << QStringLiteral("节点 维护中");
        // Removing the bracketed reference leaves the spaces on both sides of it, hence two spaces
        // in the expected text: white space is not collapsed again after the removal.
        QTest::newRow("file references removed")
            << "出错了 (file:///C:/app/lib/main.dart:12:5) 请重试" << QStringLiteral("出错了  请重试");
        QTest::newRow("frame numbers removed") << "失败#12 原因#3" << QStringLiteral("失败 原因");
        QTest::newRow("english only gives fallback") << "Null check operator used on a null value" << kFallback;
        QTest::newRow("short english word is kept") << "abc 出错" << QStringLiteral("abc 出错");
        QTest::newRow("english with chinese is kept") << "Error 节点 offline" << QStringLiteral("Error 节点 offline");
        // Short Latin text survives without any Chinese in it, unlike the longer English sentence
        // above that is replaced by the fallback.
        QTest::newRow("three letters only is kept") << "abc" << QStringLiteral("abc");
        QTest::newRow("empty gives fallback") << "" << kFallback;
        QTest::newRow("blank gives fallback") << "   " << kFallback;
        // The text is not empty until the frame number has been removed, so the emptiness test has
        // to come after the cleaning.
        QTest::newRow("only removable parts") << "#123" << kFallback;
        // The ellipsis comes on top of the 60 kept characters, giving 61 in all. The next row
        // shows that exactly 60 characters get no ellipsis.
        QTest::newRow("70 chinese characters cut to 60")
            << QString(70, QChar(0x957F)) << QString(60, QChar(0x957F)) + QStringLiteral("…");
        QTest::newRow("60 characters kept whole") << QString(60, QChar(0x957F)) << QString(60, QChar(0x957F));
        QTest::newRow("api exception text loses its prefix")
            << "ApiException(401, -1): 登录已过期" << QStringLiteral("登录已过期");
    }

    void friendlyError()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(torvel::friendlyError(text), expected);
        // The same text wrapped in a std::runtime_error must give the same message. toStdString()
        // encodes as UTF-8, so the Chinese rows also need what() to be decoded as UTF-8.
        QCOMPARE(torvel::userMessage(std::make_exception_ptr(std::runtime_error(text.toStdString()))), expected);
    }

    // The type tests: every transport failure kind, whatever its text says.
    void transportKinds_data()
    {
        // The kind travels as an int, a type Qt's meta-type system already knows, and the test
        // casts it back to Kind.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("tls") << int(Kind::Tls) << kTls;
        QTest::newRow("timeout") << int(Kind::Timeout) << kTimeout;
        QTest::newRow("host lookup") << int(Kind::HostLookup) << kLookup;
        QTest::newRow("refused") << int(Kind::Refused) << kConnect;
        QTest::newRow("reset") << int(Kind::Reset) << kConnect;
        QTest::newRow("closed") << int(Kind::Closed) << kConnect;
        QTest::newRow("unreachable") << int(Kind::Unreachable) << kConnect;
        QTest::newRow("format") << int(Kind::Format) << kFormat;
        QTest::newRow("protocol") << int(Kind::Protocol) << kProtocol;
    }

    void transportKinds()
    {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        // Each kind gets the same detail text, even those that have nothing to do with waiting, so
        // the wording must come from the kind.
        const TransportError error(Kind(kind), QStringLiteral("after 20000 ms"));
        QCOMPARE(torvel::userMessage(error), expected);
        // _networkMessage returns an optional, and QCOMPARE wants the same type on both sides, so
        // the expected text is wrapped.
        QCOMPARE(torvel::_networkMessage(std::make_exception_ptr(error)), std::optional<QString>(expected));
        // The text form alone classifies the same way (tables that only see text rely on it).
        QCOMPARE(torvel::friendlyError(error.text()), expected);
    }

    // Words other tables probe for must be in the text forms, and words that would misclassify
    // a transport failure there must not be.
    void textFormsCarryTheProbeWords_data()
    {
        // The words are in lower case because the test lowers the text before searching it.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("word");
        QTest::newRow("tls") << int(Kind::Tls) << "handshake";
        QTest::newRow("timeout") << int(Kind::Timeout) << "timeout";
        QTest::newRow("lookup") << int(Kind::HostLookup) << "failed host lookup";
        // A second row for HostLookup: its text must carry the lookup phrase and the socket word
        // together.
        QTest::newRow("lookup socket") << int(Kind::HostLookup) << "socketexception";
        QTest::newRow("refused") << int(Kind::Refused) << "connection refused";
        QTest::newRow("reset") << int(Kind::Reset) << "connection reset";
        QTest::newRow("closed") << int(Kind::Closed) << "connection closed";
        QTest::newRow("unreachable") << int(Kind::Unreachable) << "network is unreachable";
        QTest::newRow("format") << int(Kind::Format) << "formatexception";
        QTest::newRow("protocol") << int(Kind::Protocol) << "httpexception";
    }

    void textFormsCarryTheProbeWords()
    {
        QFETCH(int, kind);
        QFETCH(QString, word);
        const QString text = TransportError(Kind(kind), QStringLiteral("after 8000 ms")).text().toLower();
        QVERIFY2(text.contains(word), qPrintable(text));
        // These are substring checks, so a longer word that merely contains one of them, such as
        // "tunnel" for "tun", would fail too.
        for (const char *misleading : {"tun", "config", "json", "decode", "denied", "permission", "401"})
            QVERIFY2(!text.contains(QLatin1String(misleading)), qPrintable(text));
        // Only the Timeout kind may carry this word; in another kind's text it could lead to the
        // timeout wording.
        if (Kind(kind) != Kind::Timeout)
            QVERIFY2(!text.contains(QLatin1String("timeout")), qPrintable(text));
    }

    void apiExceptionsPassThrough_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QString>("expected");
        QTest::newRow("chinese") << "  还没有有效订阅 " << QString() << QStringLiteral("还没有有效订阅");
        QTest::newRow("english unchanged") << "Invalid password supplied" << QString()
                                           << QStringLiteral("Invalid password supplied");
        // As plain text this would get the timeout wording. An ApiException message is shown as it
        // stands, apart from the trimming seen in the first row.
        QTest::newRow("timeout words are not probed") << "timeout while saving" << QString()
                                                      << QStringLiteral("timeout while saving");
        QTest::newRow("blank gives fallback") << "   " << QString() << kFallback;
        QTest::newRow("blank gives own fallback") << "" << QStringLiteral("登录失败") << QStringLiteral("登录失败");
    }

    void apiExceptionsPassThrough()
    {
        QFETCH(QString, message);
        QFETCH(QString, fallback);
        QFETCH(QString, expected);
        const ApiException error(400, 1, message);
        // A null fallback in the table means the call is made without that argument, which tests
        // the default wording; a non-null one is passed on.
        const QString worded = fallback.isNull() ? torvel::userMessage(std::make_exception_ptr(error))
                                                 : torvel::userMessage(std::make_exception_ptr(error), fallback);
        QCOMPARE(worded, expected);
        // toString() keeps the message untrimmed, with the outer spaces that userMessage removes.
        QCOMPARE(error.toString(), QStringLiteral("ApiException(400, 1): ") + message);
        QCOMPARE(QString::fromUtf8(error.what()), error.toString());
    }

    void otherFailures()
    {
        // A null exception_ptr cannot be rethrown, so it must be recognised first and given the
        // fallback.
        QCOMPARE(torvel::userMessage(std::exception_ptr()), kFallback);
        // The message speaks of a timeout in Chinese, yet it comes back unchanged and without the
        // "Bad state: " prefix that text() adds.
        QCOMPARE(torvel::userMessage(torvel::StateError(QStringLiteral("连接超时了"))), QStringLiteral("连接超时了"));
        QCOMPARE(torvel::StateError(QStringLiteral("x")).text(), QStringLiteral("Bad state: x"));
        QCOMPARE(torvel::userMessage(torvel::TypeFailure(QStringLiteral("data is not an object"))), kFallback);
        try {
            // An unclosed object makes nlohmann throw its own parse error, which has to be worded
            // like a Format failure.
            const auto parsed = nlohmann::json::parse("{");
            Q_UNUSED(parsed);
            QFAIL("parse succeeded");
        } catch (...) {
            QCOMPARE(torvel::userMessage(std::current_exception()), kFormat);
        }
        // A thrown int is no std::exception and has no text to read, so the fallback is all that
        // remains.
        QCOMPARE(torvel::userMessage(std::make_exception_ptr(42)), kFallback);
        QCOMPARE(torvel::_networkMessage(QStringLiteral("没有问题")), std::nullopt);
        // English text is replaced by the caller's own fallback when one is given, not by the
        // general one.
        QCOMPARE(torvel::userMessage(QStringLiteral("Totally English"), QStringLiteral("自定义")),
                 QStringLiteral("自定义"));
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output is included below,
// after the full definition it needs.
TORVEL_TEST_GUILESS_MAIN(TestErrorWording)
#include "tst_error_wording.moc"
