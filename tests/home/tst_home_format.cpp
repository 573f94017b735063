/*
 * Pins the exact strings returned by the home screen's formatting functions: speeds, durations,
 * byte counts, labels, masked addresses, region badges and node names. Where many inputs share one
 * check, a slot ending in _data fills a table and Qt Test runs the slot of the same name once per
 * row, with QFETCH reading the columns by name. The remaining slots build a TunnelFacts by hand
 * and change it step by step, so the order of their statements matters. Times are passed in as
 * arguments, so no result depends on the clock of the machine.
 */
#include "core/ui/flags.h"
#include "features/home/home_format.h"
#include "features/status/routing_modes.h"
#include "support/test_main.h"

#include <QtTest>

using namespace torvel;
using namespace torvel::home;

namespace {
// A null pointer leaves the key out of the node, while "" stores an empty string. The tests below
// use both, since a node may lack a field or carry it empty.
Json node(const char *code, const char *name, const char *region, const char *host)
{
    // Starting from an object keeps a node built from null pointers alone an object instead of a
    // JSON null.
    Json n = Json::object();
    if (code) n["code"] = code;
    if (name) n["name"] = name;
    if (region) n["region"] = region;
    if (host) n["host"] = host;
    return n;
}
} // namespace

// Holds no fields, so the slots share nothing. A row table and its test are tied together by name
// alone: renaming one without the other leaves the test without its rows.
class HomeFormatTest : public QObject {
    Q_OBJECT
private slots:
    // The rows sit on both sides of each unit border: whole bytes below 1024, then KB with one
    // decimal, then MB with two. Negative input is shown as zero.
    void fmtSpeed_data()
    {
        // Row values must have exactly the column's type. qint64 is a long long, hence the LL
        // suffixes; a plain int literal would fail Qt Test's type check.
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("negative") << -5LL << "0 B/s";
        QTest::newRow("zero") << 0LL << "0 B/s";
        QTest::newRow("one") << 1LL << "1 B/s";
        QTest::newRow("1023") << 1023LL << "1023 B/s";
        QTest::newRow("1024") << 1024LL << "1.0 KB/s";
        QTest::newRow("1536") << 1536LL << "1.5 KB/s";
        // The unit is picked from the byte count before rounding: 1048575 / 1024 is 1023.999,
        // which one decimal rounds to 1024.0, still in KB.
        QTest::newRow("1048575") << 1048575LL << "1024.0 KB/s";
        QTest::newRow("1048576") << 1048576LL << "1.00 MB/s";
        // 5767168 / 1048576 = 5.5, printed with two decimals.
        QTest::newRow("5.5 MiB") << 5767168LL << "5.50 MB/s";
    }
    void fmtSpeed()
    {
        QFETCH(qint64, value);
        QFETCH(QString, text);
        QCOMPARE(_fmtSpeed(value), text);
    }

    // Both functions print the same clock text and differ in the case without a start time:
    // _durationText gives an empty string, _dur gives zeros.
    void durations_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("dur");
        // -1 is this table's mark for "no start time"; the test turns it into an empty optional
        // and never subtracts it.
        QTest::newRow("none") << -1LL << "" << "00:00:00";
        QTest::newRow("zero") << 0LL << "00:00:00" << "00:00:00";
        QTest::newRow("59 s") << 59LL << "00:00:59" << "00:00:59";
        QTest::newRow("1 h 1 min 1 s") << 3661LL << "01:01:01" << "01:01:01";
        // 360123 seconds. Hours are not wrapped into days and may grow past two digits.
        QTest::newRow("100 h 2 min 3 s") << (100 * 3600LL + 2 * 60 + 3) << "100:02:03" << "100:02:03";
    }
    void durations()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, text);
        QFETCH(QString, dur);
        const QDateTime now(QDate(2026, 5, 1), QTime(8, 0));
        std::optional<QDateTime> since;
        if (secondsAgo >= 0)
            since = now.addSecs(-secondsAgo);
        QCOMPARE(_durationText(since, now), text);
        QCOMPARE(_dur(since, now), dur);
    }

    // Checks the fallbacks as much as the known ids: the unmatched protocols tried here read as
    // WireGuard, the unmatched routing mode as the smart title.
    void labels()
    {
        QCOMPARE(_protoLabel("vless-reality"), "Reality");
        QCOMPARE(_protoLabel("hysteria2"), "Hysteria2");
        QCOMPARE(_protoLabel("wireguard"), "WireGuard");
        // The id must match in full; "reality" without its "vless-" prefix falls through to the
        // default.
        QCOMPARE(_protoLabel("reality"), "WireGuard");
        QCOMPARE(_protoLabel(""), "WireGuard");
        QCOMPARE(routingModeTitle("global"), QStringLiteral("全局代理"));
        QCOMPARE(routingModeTitle("direct"), QStringLiteral("全局直连"));
        QCOMPARE(routingModeTitle("smart"), QStringLiteral("智能分流"));
        // Matching is case-sensitive, so "GLOBAL" does not count as "global".
        QCOMPARE(routingModeTitle("GLOBAL"), QStringLiteral("智能分流"));
    }

    // The answer is drawn from the wording of the error message. The "plan" row speaks of 套餐
    // without 订阅 and still counts, while a network message does not.
    void needsSubscription_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("none");
        QTest::addColumn<bool>("needs");
        // A QString column cannot hold a missing optional, so the extra bool says so and the text
        // of this row is ignored.
        QTest::newRow("none") << QString() << true << false;
        QTest::newRow("subscription") << QStringLiteral("还没有有效订阅，请先购买套餐") << false << true;
        QTest::newRow("plan") << QStringLiteral("当前套餐不可用") << false << true;
        QTest::newRow("other") << QStringLiteral("连接超时，请检查网络后重试") << false << false;
    }
    void needsSubscription()
    {
        QFETCH(QString, text);
        QFETCH(bool, none);
        QFETCH(bool, needs);
        // The explicit optional gives the conditional a type both arms convert to; nullopt and a
        // bare QString have none in common.
        QCOMPARE(_needsSubscription(none ? std::nullopt : std::optional<QString>(text)), needs);
    }

    // The mask keeps the first part whole and one character of the second, then stars the other
    // two. It needs exactly four parts between dots; other shapes become a dash.
    void maskIp_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("none");
        QTest::addColumn<QString>("masked");
        QTest::newRow("none") << QString() << true << QStringLiteral("—");
        QTest::newRow("empty") << QString() << false << QStringLiteral("—");
        QTest::newRow("doc address") << "203.0.113.7" << false << "203.0.*.*";
        // The second part 51 is cut to its first character, 5.
        QTest::newRow("second part kept to one char") << "198.51.100.7" << false << "198.5.*.*";
        // Parts are counted, not checked to be numbers, so a host name with four labels is masked
        // like an address.
        QTest::newRow("four labels") << "a.b.c.d" << false << "a.b.*.*";
        // Empty parts count too: this splits into "1", "", "3" and "4", and the empty second part
        // has no character to keep.
        QTest::newRow("empty second part") << "1..3.4" << false << "1..*.*";
        QTest::newRow("three labels") << "hk1.example.com" << false << QStringLiteral("—");
        QTest::newRow("ipv6") << "2001:db8::1" << false << QStringLiteral("—");
        QTest::newRow("five parts") << "1.2.3.4.5" << false << QStringLiteral("—");
    }
    void maskIp()
    {
        QFETCH(QString, text);
        QFETCH(bool, none);
        QFETCH(QString, masked);
        QCOMPARE(_maskIp(none ? std::nullopt : std::optional<QString>(text)), masked);
    }

    // Finds the current node by code and takes its host, or else the exit address; _proxyIp
    // returns the masked form. The steps reuse one TunnelFacts, so each relies on the fields left
    // by the one before.
    void proxyHost()
    {
        TunnelFacts t;
        // Three kinds of node: one with a host, one whose host is empty, and one without a code
        // key.
        t.nodes = {node("hk1", "香港 01", "HK", "198.51.100.7"), node("jp1", "日本 01", "JP", ""), node(nullptr, "x", "", "10.9.9.9")};
        // Before the node list screen has loaded anything, nor an exit address.
        QCOMPARE(_proxyIp(TunnelFacts{}), QStringLiteral("—"));
        t.exitIp = QStringLiteral("203.0.113.7");
        t.nodeCode = QStringLiteral("hk1");
        QCOMPARE(_proxyHost(t), std::optional<QString>("198.51.100.7"));
        QCOMPARE(_proxyIp(t), "198.5.*.*");
        // nodeCode wins over selectedCode; a node without a host falls back to the exit address.
        t.selectedCode = QStringLiteral("hk1");
        t.nodeCode = QStringLiteral("jp1");
        QCOMPARE(_proxyIp(t), "203.0.*.*");
        // Unknown node: exit address.
        t.nodeCode = QStringLiteral("us9");
        QCOMPARE(_proxyIp(t), "203.0.*.*");
        // No nodeCode: the selection decides.
        t.nodeCode.reset();
        QCOMPARE(_proxyIp(t), "198.5.*.*");
        // A node without a code matches the empty current code.
        t.selectedCode.reset();
        QCOMPARE(_proxyHost(t), std::optional<QString>("10.9.9.9"));
    }

    // Name and region are looked up separately, first in the facts and then in the list entry with
    // the current code. The flag goes in front when a region is found.
    void proxyNameOf()
    {
        TunnelFacts t;
        // Inside this slot the bare name would find the slot itself, so the function under test
        // needs its home:: prefix.
        QCOMPARE(home::proxyNameOf(t), QString());
        t.nodes = {node("hk1", "香港 01", "HK", "h"), node("x1", "无区 01", nullptr, "h")};
        t.nodeCode = QStringLiteral("hk1");
        QCOMPARE(home::proxyNameOf(t), flagOf("HK") + QStringLiteral(" 香港 01"));
        // The controller's own name and region win over the list's.
        t.nodeName = QStringLiteral("自有名称");
        t.nodeRegion = QStringLiteral("JP");
        QCOMPARE(home::proxyNameOf(t), flagOf("JP") + QStringLiteral(" 自有名称"));
        // Region empty everywhere: the bare name.
        t = TunnelFacts{};
        // The reset just above matters: the name and region set earlier would otherwise win over
        // this list entry.
        t.nodes = {node("x1", "无区 01", nullptr, "h")};
        t.nodeCode = QStringLiteral("x1");
        QCOMPARE(home::proxyNameOf(t), QStringLiteral("无区 01"));
        // Name empty everywhere: nothing.
        t.nodes = {node("x1", nullptr, "HK", "h")};
        // The entry does have a region, yet a flag is not shown without a name beside it.
        QCOMPARE(home::proxyNameOf(t), QString());
        // Selected name and region from the list when nothing is connected yet.
        t = TunnelFacts{};
        t.nodes = {node("sg1", "新加坡 01", "SG", "h")};
        t.selectedCode = QStringLiteral("sg1");
        t.selectedName = QStringLiteral("我的新加坡");
        QCOMPARE(home::proxyNameOf(t), flagOf("SG") + QStringLiteral(" 我的新加坡"));
    }

    // The badge comes from tests for parts of the name, in a fixed order and regardless of case,
    // and the first hit wins. Without a hit, the first character of the name is used in upper
    // case.
    void regionOf_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("badge");
        QTest::newRow("hong kong") << QStringLiteral("香港 01") << "HK";
        QTest::newRow("hk latin") << "hk-premium" << "HK";
        QTest::newRow("asia pacific") << QStringLiteral("亚太 02") << "AP";
        // "Japan" holds "AP": rule 4 comes before rule 6.
        QTest::newRow("Japan 01") << "Japan 01" << "AP";
        QTest::newRow("japan chinese") << QStringLiteral("日本 东京") << "JP";
        QTest::newRow("jp latin") << "Tokyo JP" << "JP";
        QTest::newRow("singapore") << QStringLiteral("新加坡") << "SG";
        QTest::newRow("sg latin") << "sg-1" << "SG";
        QTest::newRow("usa chinese") << QStringLiteral("美国 洛杉矶") << "US";
        // "Russia" holds "US".
        QTest::newRow("Russia") << "Russia" << "US";
        QTest::newRow("first char") << "germany" << "G";
        QTest::newRow("first char cjk") << QStringLiteral("德国 01") << QStringLiteral("德");
        // A letter with a combining mark is one user-perceived character.
        QTest::newRow("combined") << QString::fromUtf8("e\xCC\x81toile") << QString::fromUtf8("E\xCC\x81");
        QTest::newRow("devanagari") << QString::fromUtf8("\xE0\xA4\xA8\xE0\xA4\xBF\xE0\xA4\x95") << QString::fromUtf8("\xE0\xA4\xA8\xE0\xA4\xBF");
        QTest::newRow("flag emoji") << QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA de") << QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
        // An empty name has no first character, so the badge is empty as well.
        QTest::newRow("empty") << "" << "";
    }
    void regionOf()
    {
        QFETCH(QString, name);
        QFETCH(QString, badge);
        QCOMPARE(_regionOf(name), badge);
    }

    // Rounds differently from _fmtSpeed: KB and MB have no decimals, GB and TB have two, and TB is
    // the largest unit.
    void bytes_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("negative") << -1LL << "0 B";
        QTest::newRow("zero") << 0LL << "0 B";
        QTest::newRow("1023") << 1023LL << "1023 B";
        // 1536 / 1024 = 1.5, which rounds to 2 without decimals.
        QTest::newRow("1536") << 1536LL << "2 KB";
        QTest::newRow("1 MiB") << 1048576LL << "1 MB";
        QTest::newRow("1.5 GiB") << 1610612736LL << "1.50 GB";
        QTest::newRow("2 TiB") << 2199023255552LL << "2.00 TB";
        // 2251799813685248 / 1099511627776 = 2048; the number grows because no unit follows TB.
        QTest::newRow("2048 TiB stays TB") << 2251799813685248LL << "2048.00 TB";
    }
    void bytes()
    {
        QFETCH(qint64, value);
        QFETCH(QString, text);
        QCOMPARE(_bytes(value), text);
    }

    // Order of choice: last node name, then node name, then node code. The full and compact forms
    // differ just in the first row, where none is known and the compact form shows a fixed example
    // name.
    void dialRestLine_data()
    {
        QTest::addColumn<bool>("lastNode");
        QTest::addColumn<QString>("nodeName");
        QTest::addColumn<QString>("nodeCode");
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("compact");
        const QString last = QStringLiteral("上次使用：");
        QTest::newRow("never connected") << false << QString() << QString() << QStringLiteral("尚未使用过节点") << last + QStringLiteral("香港 01");
        // All three sources are set here, which proves that the last node name wins.
        QTest::newRow("last node") << true << "N" << "c" << last + QStringLiteral("上次节点") << last + QStringLiteral("上次节点");
        QTest::newRow("node name") << false << "N" << "c" << last + "N" << last + "N";
        QTest::newRow("node code") << false << QString() << "c" << last + "c" << last + "c";
    }
    void dialRestLine()
    {
        QFETCH(bool, lastNode);
        QFETCH(QString, nodeName);
        QFETCH(QString, nodeCode);
        QFETCH(QString, full);
        QFETCH(QString, compact);
        TunnelFacts t;
        if (lastNode)
            t.lastNodeName = QStringLiteral("上次节点");
        // isNull() is true for the QString() cells of the table, so those rows leave the optional
        // unset instead of storing an empty name.
        if (!nodeName.isNull())
            t.nodeName = nodeName;
        if (!nodeCode.isNull())
            t.nodeCode = nodeCode;
        QCOMPARE(home::dialRestLine(t, false), full);
        QCOMPARE(home::dialRestLine(t, true), compact);
    }
};

// The class is declared in a .cpp file, so the moc code for its Q_OBJECT is included below, after
// the class is complete.
TORVEL_TEST_GUILESS_MAIN(HomeFormatTest)
#include "tst_home_format.moc"
