#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;

namespace torvel::test {

// Runs the built torvel-devservice on a free 127.0.0.1 port with a fresh database in a
// temporary folder, for tests that need the real service:
//
//     DevserviceProcess::Options options;
//     options.seedDemo = true;
//     DevserviceProcess service(options);
//     QVERIFY2(service.start(), qPrintable(service.log()));
//     qputenv("TORVEL_API_BASE_URL", service.baseUrl().toString().toUtf8());
//
// The binary is found through TORVEL_TEST_BINARY_DIR (set by torvel_add_test) as
// <dir>/bin/torvel-devservice; TORVEL_DEVSERVICE_BINARY overrides the whole path.
// The synchronous request helpers spin a local event loop: use them in tests only.
class DevserviceProcess {
public:
    struct Options {
        bool seedDemo = false;        // --seed demo (demo@torvel.test, active plan, nodes, orders ...)
        bool faults = false;          // --faults: POST/DELETE /__faults and POST /__clock
        bool hostileText = false;     // --hostile-text: markup with a beacon picture in every text
        int accessTtlSeconds = 0;     // --access-ttl; 0 keeps the service default (3600)
        int refreshTtlSeconds = 0;    // --refresh-ttl; 0 keeps the default (30 days)
        QString configFile;           // --config
        QString nodesFile;            // --nodes
        QStringList extraArguments;

        // The demo account and its nodes, with the fault switches (the scenario tests' service).
        static Options demoWithFaults()
        {
            Options options;
            options.seedDemo = true;
            options.faults = true;
            return options;
        }
    };

    struct Reply {
        int status = 0;               // 0 when no HTTP answer arrived
        int networkError = 0;         // QNetworkReply::NetworkError
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;

        QByteArray header(const QByteArray &name) const; // case-insensitive
        QJsonObject json() const;                        // the whole envelope
        int code() const;                                // envelope code, -1 when absent
        QString message() const;
        QJsonObject data() const;
    };

    DevserviceProcess();
    explicit DevserviceProcess(Options options);
    ~DevserviceProcess();
    DevserviceProcess(const DevserviceProcess &) = delete;
    DevserviceProcess &operator=(const DevserviceProcess &) = delete;

    // Starts the service and waits until it answers /v1/ping. False on failure (see log()).
    bool start(int timeoutMs = 15000);
    // SIGTERM, then waits for the exit; returns the exit code (-1 when it had to be killed).
    int stop(int timeoutMs = 5000);
    bool isRunning() const;

    QUrl baseUrl() const;          // http://127.0.0.1:<port>
    quint16 port() const { return _port; }
    QString databasePath() const;
    QString log() const;           // everything the service wrote to stderr so far
    qint64 processId() const;
    static QString binaryPath();

    // --- synchronous HTTP helpers (tests only) ---
    Reply request(const QByteArray &method, const QString &path, const QByteArray &body = {},
                  const QString &bearer = {}, const QList<QPair<QByteArray, QByteArray>> &headers = {},
                  int timeoutMs = 15000);
    Reply get(const QString &path, const QString &bearer = {});
    Reply post(const QString &path, const QJsonObject &body, const QString &bearer = {});
    Reply del(const QString &path, const QString &bearer = {});

    // Registers (when needed) and signs in; returns the access token, or empty on failure.
    bool registerAccount(const QString &email, const QString &password);
    QString login(const QString &email, const QString &password, const QString &deviceId = QStringLiteral("dev-test"),
                  QString *refreshToken = nullptr);

    // Fault injection (needs Options::faults): the next `count` requests to `path` misbehave.
    bool addFault(const QJsonObject &fault);
    bool clearFaults();
    // Moves the service's clock by `seconds` (needs Options::faults).
    bool setClockOffset(qint64 seconds);
    // Requests for the pictures the hostile texts name (needs Options::hostileText); -1 when the
    // count could not be read.
    int beaconHits();

    static constexpr const char *demoEmail = "demo@torvel.test";
    static constexpr const char *demoPassword = "torvel-demo-2026";

private:
    Options _options;
    QTemporaryDir _dir;
    std::unique_ptr<QProcess> _process;
    std::unique_ptr<QNetworkAccessManager> _nam;
    QByteArray _stdout;
    QByteArray _stderr;
    quint16 _port = 0;
};

} // namespace torvel::test
