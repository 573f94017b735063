// The service is reached over a verified TLS connection or not at all. A service on 127.0.0.1
// with a self-signed certificate (made at test time) is refused after one handshake, worded
// "安全连接失败，请检查网络环境" on the sign-in screen, and not retried; the same service with its
// certificate trusted answers (the positive control). Plain http to another machine is refused
// before anything is sent.
#include "core/auth/auth_service.h"
#include "core/net/api_client.h"
#include "core/net/error_wording.h"
#include "core/net/transport_error.h"
#include "core/net/transport_policy.h"
#include "core/session/session_controller.h"

#include "support/coro_wait.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace torvel;
using torvel::test::await;
using torvel::test::failureOf;

namespace {

// The ApiClient tests and the sign-in test compare with this one constant, so the screen must show
// exactly the sentence that userMessage gives for the failure.
const QString kWording = QStringLiteral("安全连接失败，请检查网络环境");

// An exception_ptr can only be inspected by rethrowing it, hence the throw and catch. A null
// pointer (nothing failed) and an exception of another type both give nullopt, so a comparison
// with Kind::Tls fails as an ordinary mismatch in either case.
std::optional<TransportError::Kind> kindOf(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const TransportError &e) {
        return e.kind();
    } catch (...) {
    }
    return std::nullopt;
}

// An HTTPS server on 127.0.0.1 that answers every request with a success envelope and counts the
// handshakes it was asked for.
class TlsService : public QObject {
public:
    // Port 0 lets the system pick a free port, so services in different tests can't collide;
    // baseUrl() reads the chosen port back and is therefore only meaningful after this constructor
    // has run.
    TlsService(const QSslCertificate &certificate, const QSslKey &key)
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(certificate);
        tls.setPrivateKey(key);
        _server.setSslConfiguration(tls);
        // Counted when a handshake begins, not when it succeeds: a client that rejects the
        // certificate still adds one, and a retry would show up as 2.
        connect(&_server, &QSslServer::startedEncryptionHandshake, this, [this] { ++handshakes; });
        // One signal may stand for several queued connections, so the queue is drained until
        // nextPendingConnection() returns null.
        connect(&_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (auto *socket = qobject_cast<QSslSocket *>(_server.nextPendingConnection()))
                serve(socket);
        });
        _server.listen(QHostAddress::LocalHost, 0);
    }

    QString baseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(_server.serverPort()); }

    // Together the two counters tell a refusal from an answer: a client that rejects the
    // certificate leaves handshakes at 1 and answered at 0, because no request ever gets through.
    int handshakes = 0;
    int answered = 0;

private:
    void serve(QSslSocket *socket)
    {
        // Frees each socket once its connection is over instead of keeping it until the server is
        // destroyed.
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QSslSocket::readyRead, socket, [this, socket] {
            if (!socket->readAll().contains("\r\n\r\n"))
                return;
            ++answered;
            const QByteArray body = R"({"code":0,"message":"ok","data":{"email":"tls@torvel.test"}})";
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            // Closes only after the pending bytes are written, so the client gets the whole body
            // and then the close that the Connection header announced.
            socket->disconnectFromHost();
        });
    }

    QSslServer _server;
};

} // namespace

// The certificate and key are made once and shared by the TLS tests. A skip or failure in
// initTestCase() keeps the other tests from running, so they can rely on both being non-null.
class TestTlsRefused : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QSslCertificate _certificate;
    QSslKey _key;

private slots:
    void initTestCase()
    {
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        // A certificate for 127.0.0.1 that nobody vouches for.
        QProcess openssl;
        // The subjectAltName entry carries the address the client connects to, so in the trusted
        // case the name check passes as well and trust is the only difference between the tests.
        // With -nodes the key is written unencrypted, which lets QSslKey read it without a
        // passphrase.
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                       QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                       QStringLiteral("-keyout"), _dir.filePath(QStringLiteral("key.pem")),
                       QStringLiteral("-out"), _dir.filePath(QStringLiteral("cert.pem"))});
        // waitForFinished() also returns false when the program can't be started, so a machine
        // without openssl fails here rather than skipping.
        QVERIFY2(openssl.waitForFinished(30000) && openssl.exitCode() == 0, openssl.readAllStandardError().constData());
        QFile cert(_dir.filePath(QStringLiteral("cert.pem")));
        QFile key(_dir.filePath(QStringLiteral("key.pem")));
        QVERIFY(cert.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly));
        _certificate = QSslCertificate(&cert, QSsl::Pem);
        // The algorithm has to match the "ec" passed to -newkey; a key that can't be read this way
        // comes out null and is caught by the next check.
        _key = QSslKey(&key, QSsl::Ec, QSsl::Pem);
        QVERIFY(!_certificate.isNull() && !_key.isNull());
    }

    void selfSignedServiceIsRefusedOnce()
    {
        test::Watchdog watchdog;
        TlsService service(_certificate, _key);
        ApiClient api(service.baseUrl());
        const auto failure = failureOf(api.me());
        QCOMPARE(kindOf(failure), std::optional(TransportError::Kind::Tls));
        QCOMPARE(userMessage(failure), kWording);
        // One handshake shows that the client did connect and did not try again; zero answers show
        // that it sent no request over the connection it refused.
        QCOMPARE(service.handshakes, 1);
        QCOMPARE(service.answered, 0);
    }

    void signInShowsTheWording()
    {
        test::Watchdog watchdog;
        TlsService service(_certificate, _key);
        ApiClient api(service.baseUrl());
        AuthService auth(&api, AuthStore(_dir.filePath(QStringLiteral("auth.json"))));
        auth.setHostNameSource([] { return QStringLiteral("tls-host"); });
        SessionController session(&auth);
        // Nothing is stored in auth.json, so restoring leaves the session signed out without
        // contacting the service. The single handshake counted below therefore belongs to the
        // login.
        await(session.bootstrap());
        QVERIFY(!await(session.login(QStringLiteral("tls@torvel.test"), QStringLiteral("Tls1Password"))));
        QCOMPARE(session.messageText(), kWording);
        QVERIFY(session.isLoggedOut());
        QCOMPARE(service.handshakes, 1);
        QCOMPARE(service.answered, 0);
    }

    // The same service with its certificate trusted: the refusal above is the certificate's.
    void trustedCertificateIsAnswered()
    {
        test::Watchdog watchdog;
        // The default configuration is shared by the whole process. The trust is added before the
        // client is made and taken back right after the answer, so that the other tests still meet
        // an unknown certificate.
        const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = original;
        trusting.addCaCertificate(_certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
        TlsService service(_certificate, _key);
        ApiClient api(service.baseUrl());
        const Json me = await(api.me());
        QSslConfiguration::setDefaultConfiguration(original);
        QCOMPARE(QString::fromStdString(me.value("email", "")), QStringLiteral("tls@torvel.test"));
        QCOMPARE(service.answered, 1);
    }

    void plainHttpOnlyToThisMachine_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https elsewhere") << "https://api.torvel.test/v1/me" << true;
        QTest::newRow("http on 127.0.0.1") << "http://127.0.0.1:8787/v1/me" << true;
        QTest::newRow("http on 127.5.6.7") << "http://127.5.6.7/v1/me" << true;
        QTest::newRow("http on localhost") << "http://localhost:8787/v1/me" << true;
        QTest::newRow("http on ::1") << "http://[::1]:8787/v1/me" << true;
        QTest::newRow("http elsewhere") << "http://api.torvel.test/v1/me" << false;
        QTest::newRow("http to a LAN address") << "http://192.168.1.10:8787/v1/me" << false;
        QTest::newRow("http to a name starting 127") << "http://127.0.0.1.evil.test/v1/me" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1/v1/me" << false;
    }

    void plainHttpOnlyToThisMachine()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(isSecureOrLocal(QUrl(url)), allowed);
    }

    // A host that can never resolve (a label over 63 characters): were the request sent, it would
    // end in a failed lookup; refused first, it ends in the secure-connection wording.
    void plainHttpElsewhereIsRefusedBeforeSending()
    {
        test::Watchdog watchdog;
        ApiClient api(QStringLiteral("http://%1.test").arg(QString(64, QLatin1Char('a'))));
        const auto failure = failureOf(api.me());
        // The policy's refusal uses the same kind as a rejected certificate although no handshake
        // took place, which is why the user reads the same sentence.
        QCOMPARE(kindOf(failure), std::optional(TransportError::Kind::Tls));
        QCOMPARE(userMessage(failure), kWording);
    }
};

TORVEL_TEST_GUILESS_MAIN(TestTlsRefused)
#include "tst_tls_refused.moc"
