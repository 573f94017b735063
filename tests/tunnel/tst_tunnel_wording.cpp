// Pure helpers of the tunnel: kernel error wording, compaction, credential masking in the
// diagnostic ticket, WireGuard keys and the state's text form.
#include <QtTest>

#include "core/vpn/diagnostic_ticket.h"
#include "core/vpn/kernel_error_wording.h"
#include "core/vpn/tunnel_state.h"
#include "core/vpn/wireguard_keys.h"
#include "support/test_main.h"

#include <nlohmann/json.hpp>

using namespace torvel;

class TestTunnelWording : public QObject {
    Q_OBJECT
private slots:
    void friendlyKernelError_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("address in use") << "listen tcp 127.0.0.1:19090: bind: address already in use"
                                        << "本地隧道地址被占用，请断开后重试";
        QTest::newRow("eaddrinuse upper case") << "EADDRINUSE" << "本地隧道地址被占用，请断开后重试";
        // "permission" is tested before "tun", although the text names the tun device.
        QTest::newRow("permission before tun") << "open /dev/net/tun: Permission denied"
                                               << "权限不足，无法创建虚拟网卡";
        QTest::newRow("not permitted") << "Operation not permitted" << "权限不足，无法创建虚拟网卡";
        // "tun" inside "wintun.dll" wins over "config" further down the table.
        QTest::newRow("wintun before config") << "configure wintun.dll failed" << "虚拟网卡创建失败，请重试或更换协议";
        QTest::newRow("tun inside a word") << "Bad state: the adapter did not return (tunnel)"
                                           << "虚拟网卡创建失败，请重试或更换协议";
        QTest::newRow("timeout") << "timeout: engine start" << "连接超时，请检查网络后重试";
        QTest::newRow("timed out") << "dial tcp: i/o Timed Out" << "连接超时，请检查网络后重试";
        QTest::newRow("decode") << "decode config at x: json: unknown field \"foo\""
                                << "隧道配置无效，请更换协议或节点后重试";
        QTest::newRow("no interface") << "no available network interface" << "网络切换异常，请重新连接";
        QTest::newRow("deadline passes through") << "Bad state: 连接超时（校验出口），请检查网络后重试"
                                                 << "连接失败：Bad state: 连接超时（校验出口），请检查网络后重试";
        QTest::newRow("egress failure") << "Bad state: 隧道已建立但无法上网（链路可能被运营商阻断）"
                                        << "连接失败：Bad state: 隧道已建立但无法上网（链路可能被运营商阻断）";
        const QString longText = QString(QStringLiteral("x")).repeated(200);
        QTest::newRow("unmatched 200 characters") << longText
                                                  << QStringLiteral("连接失败：") + longText.left(70) + QStringLiteral("…");
    }

    void friendlyKernelError()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(torvel::friendlyKernelError(text), expected);
    }

    void compactStack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("frames") << "#0      main (x.cc:3)\n#1\tstart  \n" << "main (x.cc:3) start";
        QTest::newRow("hash without blank stays") << "issue #12" << "issue #12";
        QTest::newRow("exactly 70") << QString(70, QLatin1Char('a')) << QString(70, QLatin1Char('a'));
        QTest::newRow("71 is cut") << QString(71, QLatin1Char('a')) << QString(70, QLatin1Char('a')) + QStringLiteral("…");
        QTest::newRow("blank") << "  \n\t " << "";
    }

    void compactStack()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(torvel::_compactStack(text), expected);
    }

    void maskCredentialsEverywhereInJson()
    {
        const QString config = QStringLiteral(R"({
  "experimental": {"clash_api": {"external_controller": "127.0.0.1:19090", "secret": "kqzvt"}},
  "outbounds": [
    {"type": "vless", "uuid": "6f1c-uuid-value", "tls": {"reality": {"public_key": "PUBKEY", "short_id": "ab"}}},
    {"type": "hysteria2", "password": "hy-pass"},
    {"type": "wireguard", "private_key": "WG+PRIVATE=", "peers": [{"private_key": {"nested": "deep-secret"}}]},
    {"type": "direct", "secret": 12345}
  ]
})");
        const QString masked = maskCredentials(config);
        for (const char *secret : {"kqzvt", "6f1c-uuid-value", "hy-pass", "WG+PRIVATE=", "deep-secret", "12345"})
            QVERIFY2(!masked.contains(QLatin1String(secret)), secret);
        QCOMPARE(masked.count(QLatin1String(kCredentialMask)), 6);
        // Everything else survives, and the result is still a document.
        QVERIFY(masked.contains(QStringLiteral("PUBKEY")));
        QVERIFY(masked.contains(QStringLiteral("127.0.0.1:19090")));
        const auto doc = nlohmann::ordered_json::parse(masked.toStdString());
        QCOMPARE(doc["outbounds"][0]["uuid"].get<std::string>(), std::string(kCredentialMask));
        QCOMPARE(doc["outbounds"][0]["tls"]["reality"]["public_key"].get<std::string>(), std::string("PUBKEY"));
    }

    void maskCredentialsInBrokenText()
    {
        // A cut-off file must not leak what it holds.
        const QString broken = QStringLiteral("{\"outbounds\":[{\"uuid\": \"u-1\", \"password\":\"p\\\"w\", \"secret\": 99, \"private_key\": \"half");
        const QString masked = maskCredentials(broken);
        for (const char *secret : {"u-1", "p\\\"w", "99", "half"})
            QVERIFY2(!masked.contains(QLatin1String(secret)), secret);
        QCOMPARE(masked.count(QLatin1String(kCredentialMask)), 4);
        QVERIFY(masked.startsWith(QStringLiteral("{\"outbounds\":[{\"uuid\": \"")));
    }

    void kernelTicketBody()
    {
        const auto ticket = kernelFailureTicket(QStringLiteral("address already in use"), QStringLiteral("hysteria2"),
                                                QStringLiteral("1 start\n2 spawn"), QStringLiteral(R"({"password":"x"})"));
        QCOMPARE(ticket.subject, QStringLiteral("[自动诊断] 内核启动失败"));
        QCOMPARE(ticket.category, QStringLiteral("connect"));
        QCOMPARE(ticket.body, QStringLiteral("错误：address already in use\n协议：hysteria2\n--- 步骤日志 ---\n1 start\n2 spawn\n--- 配置 ---\n{\n  \"password\": \"******\"\n}"));

        const auto bare = kernelFailureTicket(QStringLiteral("e"), QStringLiteral("vless-reality"), std::nullopt, std::nullopt);
        QCOMPARE(bare.body, QStringLiteral("错误：e\n协议：vless-reality\n--- 步骤日志 ---\n(无)\n--- 配置 ---\n(无)"));
    }

    void wireguardKeyMatchesX25519Vector()
    {
        // RFC 7748, section 6.1: Alice's private and public key.
        const QByteArray priv = QByteArray::fromHex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
        const QByteArray pub = QByteArray::fromHex("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
        QCOMPARE(wireguardPublicKey(QString::fromLatin1(priv.toBase64())), QString::fromLatin1(pub.toBase64()));
        QVERIFY(wireguardPublicKey(QStringLiteral("not base64 of 32 bytes")).isEmpty());
    }

    void wireguardKeyPairsAreFreshAndConsistent()
    {
        const WireguardKeyPair a = generateWireguardKeyPair();
        const WireguardKeyPair b = generateWireguardKeyPair();
        QVERIFY(a.privateKey != b.privateKey);
        for (const auto &pair : {a, b}) {
            // 32 bytes in standard Base64 with padding: 44 characters ending in "=".
            QCOMPARE(pair.privateKey.size(), 44);
            QCOMPARE(pair.publicKey.size(), 44);
            QVERIFY(pair.publicKey.endsWith(QLatin1Char('=')));
            QCOMPARE(QByteArray::fromBase64(pair.privateKey.toLatin1()).size(), 32);
            QCOMPARE(wireguardPublicKey(pair.privateKey), pair.publicKey);
            const QByteArray raw = QByteArray::fromBase64(pair.privateKey.toLatin1());
            QCOMPARE(static_cast<unsigned char>(raw[0]) & 7, 0);        // clamped like `wg genkey`
            QCOMPARE(static_cast<unsigned char>(raw[31]) & 0xC0, 0x40);
        }
    }

    void stateText()
    {
        QCOMPARE(tunnelStateText(TunnelState::idle), QStringLiteral("TunnelState.idle"));
        QCOMPARE(tunnelStateText(TunnelState::disconnecting), QStringLiteral("TunnelState.disconnecting"));
        QCOMPARE(int(TunnelState::failed), 4);
    }
};

TORVEL_TEST_GUILESS_MAIN(TestTunnelWording)
#include "tst_tunnel_wording.moc"
