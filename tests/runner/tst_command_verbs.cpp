// The command line's words and the messages on the single-instance channel.
#include "runner/command_verbs.h"
#include "runner/instance_messages.h"
#include "support/test_main.h"

#include <QtTest>

using namespace torvel;
using namespace torvel::runner;
using Kind = CommandLineRequest::Kind;

// Checks how a list of arguments becomes a request, and how requests and replies become lines in a
// byte buffer and are read back. The parsing tests are table-driven: Qt Test runs the slot ending
// in _data first, then the slot of the same name once for each row, which fetches the columns by
// name and type. Declaring the enum as a metatype lets it be such a column. The message tests work
// on buffers in memory, so no second process or socket is involved.
Q_DECLARE_METATYPE(torvel::runner::CommandLineRequest::Kind)

class TstCommandVerbs : public QObject {
    Q_OBJECT

private slots:
    // The verb and argument columns are filled only for requests that go to the running program.
    // Start, Help and Invalid rows expect both empty, so a rejected line must not leave a
    // half-parsed command behind.
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("argument");

        QTest::newRow("no arguments start") << QStringList() << Kind::Start << "" << "";
        QTest::newRow("other flags start") << QStringList{"--tray"} << Kind::Start << "" << "";
        QTest::newRow("status") << QStringList{"--status"} << Kind::Remote << "status" << "";
        QTest::newRow("connect") << QStringList{"--connect"} << Kind::Remote << "connect" << "";
        QTest::newRow("connect a node") << QStringList{"--connect", "hk-01"} << Kind::Remote << "connect" << "hk-01";
        QTest::newRow("connect two nodes") << QStringList{"--connect", "a", "b"} << Kind::Invalid << "" << "";
        // A word that starts with dashes is not taken as a node name, and it does not run as a
        // second command either: the whole line is Invalid.
        QTest::newRow("connect then a flag") << QStringList{"--connect", "--quit"} << Kind::Invalid << "" << "";
        QTest::newRow("disconnect") << QStringList{"--disconnect"} << Kind::Remote << "disconnect" << "";
        QTest::newRow("disconnect with extra") << QStringList{"--disconnect", "now"} << Kind::Invalid << "" << "";
        QTest::newRow("mode smart") << QStringList{"--mode", "smart"} << Kind::Remote << "mode" << "smart";
        QTest::newRow("mode global") << QStringList{"--mode", "global"} << Kind::Remote << "mode" << "global";
        QTest::newRow("mode direct") << QStringList{"--mode", "direct"} << Kind::Remote << "mode" << "direct";
        QTest::newRow("mode unknown") << QStringList{"--mode", "fast"} << Kind::Invalid << "" << "";
        QTest::newRow("mode missing") << QStringList{"--mode"} << Kind::Invalid << "" << "";
        QTest::newRow("quit") << QStringList{"--quit"} << Kind::Remote << "quit" << "";
        QTest::newRow("help") << QStringList{"--help"} << Kind::Help << "" << "";
        QTest::newRow("short help") << QStringList{"-h"} << Kind::Help << "" << "";
        // A flag that is no command does not end the parsing. "--tray" alone gives Start, but here
        // the "--status" after it decides.
        QTest::newRow("after a start flag") << QStringList{"--tray", "--status"} << Kind::Remote << "status" << "";
    }

    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Kind, kind);
        QFETCH(QString, verb);
        QFETCH(QString, argument);
        const CommandLineRequest request = parseCommandLine(arguments);
        QCOMPARE(request.kind, kind);
        QCOMPARE(request.command.verb, verb);
        QCOMPARE(request.command.argument, argument);
        // Checks both directions: an Invalid request must carry an error text, and any other kind
        // must carry none.
        QCOMPARE(request.error.isEmpty(), kind != Kind::Invalid);
    }

    // "--autostart", as the log-in start passes it, starts the program in the tray; a command
    // beside it still goes to the running program.
    void startInTray_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("inTray");
        QTest::newRow("plain start") << QStringList() << Kind::Start << false;
        QTest::newRow("log-in start") << QStringList{"--autostart"} << Kind::Start << true;
        QTest::newRow("among other flags") << QStringList{"--tray", "--autostart"} << Kind::Start << true;
        // The request is Remote, so inTray stays false although "--autostart" is present.
        QTest::newRow("with a command") << QStringList{"--autostart", "--status"} << Kind::Remote << false;
    }

    void startInTray()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Kind, kind);
        QFETCH(bool, inTray);
        const CommandLineRequest request = parseCommandLine(arguments);
        QCOMPARE(request.kind, kind);
        QCOMPARE(request.inTray, inTray);
        QVERIFY(commandLineHelp().contains(QStringLiteral("--autostart")));
    }

    void messagesRoundTrip()
    {
        // Two messages lie back to back in one buffer, as a stream may deliver them. The Chinese
        // text shows that characters outside ASCII survive encoding and decoding.
        QByteArray buffer = encodeRequest({QStringLiteral("connect"), QStringLiteral("节点-01")})
                            + encodeReply({1, QStringLiteral("连接失败 · -"), QStringLiteral("原因")});
        bool overflow = false;
        const std::optional<QByteArray> first = takeLine(buffer, overflow);
        const std::optional<QByteArray> second = takeLine(buffer, overflow);
        // The empty buffer proves that takeLine removes each line it returns, with its ending.
        // QVERIFY leaves the slot on failure, so the optionals are dereferenced below only when
        // both hold a line.
        QVERIFY(first && second && buffer.isEmpty() && !overflow);
        const std::optional<RemoteCommand> command = decodeRequest(*first);
        QVERIFY(command);
        QCOMPARE(command->verb, QStringLiteral("connect"));
        QCOMPARE(command->argument, QStringLiteral("节点-01"));
        const std::optional<RemoteReply> reply = decodeReply(*second);
        QVERIFY(reply);
        QCOMPARE(reply->exitCode, 1);
        QCOMPARE(reply->output, QStringLiteral("连接失败 · -"));
        QCOMPARE(reply->error, QStringLiteral("原因"));
    }

    void malformedMessages_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("not json") << QByteArray("show");
        QTest::newRow("array") << QByteArray("[1]");
        QTest::newRow("verb not text") << QByteArray(R"({"verb":1})");
        // Well-formed JSON with a text verb, so as a request only its size is wrong: the wrapping
        // adds 11 bytes to a verb that already fills the limit.
        QTest::newRow("too long") << QByteArray(R"({"verb":")") + QByteArray(kMaxMessageBytes, 'a') + QByteArray(R"("})");
    }

    void malformedMessages()
    {
        QFETCH(QByteArray, line);
        QVERIFY(!decodeRequest(line));
        QVERIFY(!decodeReply(line));
    }

    // A peer that never ends its line cannot make the buffer grow without bound.
    void endlessLineOverflows()
    {
        // A buffer of exactly the limit with no line end is merely incomplete: no line comes back,
        // and no overflow is reported. Two more bytes turn the same state into an overflow.
        QByteArray buffer(kMaxMessageBytes, 'x');
        bool overflow = false;
        QVERIFY(!takeLine(buffer, overflow));
        QVERIFY(!overflow);
        buffer += "yy";
        QVERIFY(!takeLine(buffer, overflow));
        QVERIFY(overflow);
        // The flag is still true from the call before, so the last check shows that takeLine
        // clears it itself when a short, unfinished line is within the limit.
        QByteArray partial("{\"verb\":");
        QVERIFY(!takeLine(partial, overflow));
        QVERIFY(!overflow);
    }
};

TORVEL_TEST_GUILESS_MAIN(TstCommandVerbs)
#include "tst_command_verbs.moc"
