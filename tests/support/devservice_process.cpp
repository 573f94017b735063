#include "devservice_process.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcessEnvironment>
#include <QTimer>

namespace torvel::test {

QByteArray DevserviceProcess::Reply::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

QJsonObject DevserviceProcess::Reply::json() const
{
    return QJsonDocument::fromJson(body).object();
}

int DevserviceProcess::Reply::code() const
{
    const auto env = json();
    return env.contains(QStringLiteral("code")) ? env.value(QStringLiteral("code")).toInt() : -1;
}

QString DevserviceProcess::Reply::message() const
{
    return json().value(QStringLiteral("message")).toString();
}

QJsonObject DevserviceProcess::Reply::data() const
{
    return json().value(QStringLiteral("data")).toObject();
}

DevserviceProcess::DevserviceProcess() : DevserviceProcess(Options {}) { }

DevserviceProcess::DevserviceProcess(Options options) : _options(std::move(options)) { }

DevserviceProcess::~DevserviceProcess()
{
    stop();
}

QString DevserviceProcess::binaryPath()
{
    const QString explicitPath = qEnvironmentVariable("TORVEL_DEVSERVICE_BINARY");
    if (!explicitPath.isEmpty())
        return explicitPath;
    return qEnvironmentVariable("TORVEL_TEST_BINARY_DIR") + QStringLiteral("/bin/torvel-devservice");
}

QString DevserviceProcess::databasePath() const
{
    return _dir.filePath(QStringLiteral("devservice.db"));
}

QString DevserviceProcess::log() const
{
    return QString::fromUtf8(_stderr);
}

qint64 DevserviceProcess::processId() const
{
    return _process ? _process->processId() : 0;
}

QUrl DevserviceProcess::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(_port));
}

bool DevserviceProcess::isRunning() const
{
    return _process && _process->state() == QProcess::Running;
}

bool DevserviceProcess::start(int timeoutMs)
{
    if (isRunning())
        return true;
    const QString binary = binaryPath();
    if (!QFileInfo(binary).isExecutable()) {
        _stderr += "devservice binary not found: " + binary.toUtf8() + "\n";
        return false;
    }
    QStringList args {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--db"), databasePath()};
    if (_options.seedDemo)
        args << QStringLiteral("--seed") << QStringLiteral("demo");
    if (_options.faults)
        args << QStringLiteral("--faults");
    if (_options.hostileText)
        args << QStringLiteral("--hostile-text");
    if (_options.accessTtlSeconds > 0)
        args << QStringLiteral("--access-ttl") << QString::number(_options.accessTtlSeconds);
    if (_options.refreshTtlSeconds > 0)
        args << QStringLiteral("--refresh-ttl") << QString::number(_options.refreshTtlSeconds);
    if (!_options.configFile.isEmpty())
        args << QStringLiteral("--config") << _options.configFile;
    if (!_options.nodesFile.isEmpty())
        args << QStringLiteral("--nodes") << _options.nodesFile;
    args << _options.extraArguments;

    _stdout.clear();
    _port = 0;
    _process = std::make_unique<QProcess>();
    QProcess *p = _process.get();
    QObject::connect(p, &QProcess::readyReadStandardError, [this, p] { _stderr += p->readAllStandardError(); });
    p->start(binary, args);
    if (!p->waitForStarted(timeoutMs)) {
        _stderr += "devservice did not start: " + p->errorString().toUtf8() + "\n";
        return false;
    }

    // The service prints "LISTENING 127.0.0.1:<port>" once its socket accepts connections.
    const QDeadlineTimer deadline(timeoutMs);
    while (_port == 0) {
        _stdout += p->readAllStandardOutput();
        const int at = _stdout.indexOf("LISTENING ");
        const int eol = at >= 0 ? _stdout.indexOf('\n', at) : -1;
        if (eol > 0) {
            const QByteArray addr = _stdout.mid(at + 10, eol - at - 10).trimmed();
            _port = static_cast<quint16>(addr.mid(addr.lastIndexOf(':') + 1).toUInt());
            break;
        }
        if (p->state() != QProcess::Running || deadline.hasExpired()) {
            _stderr += p->readAllStandardError();
            _stderr += "devservice exited or timed out before listening\n";
            stop();
            return false;
        }
        p->waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
    }
    const Reply pong = request("GET", QStringLiteral("/v1/ping"), {}, {}, {}, static_cast<int>(qMax<qint64>(1000, deadline.remainingTime())));
    if (pong.status != 200) {
        _stderr += "devservice did not answer /v1/ping\n";
        stop();
        return false;
    }
    return true;
}

int DevserviceProcess::stop(int timeoutMs)
{
    if (!_process)
        return -1;
    int rc = -1;
    if (_process->state() != QProcess::NotRunning) {
        _process->terminate();
        if (_process->waitForFinished(timeoutMs) && _process->exitStatus() == QProcess::NormalExit) {
            rc = _process->exitCode();
        } else {
            _process->kill();
            _process->waitForFinished(timeoutMs);
        }
    } else if (_process->exitStatus() == QProcess::NormalExit) {
        rc = _process->exitCode();
    }
    _stderr += _process->readAllStandardError();
    _process.reset();
    return rc;
}

DevserviceProcess::Reply DevserviceProcess::request(const QByteArray &method, const QString &path, const QByteArray &body,
                                                    const QString &bearer, const QList<QPair<QByteArray, QByteArray>> &headers,
                                                    int timeoutMs)
{
    if (!_nam)
        _nam = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest req(QUrl(baseUrl().toString() + path));
    req.setRawHeader("Accept", "application/json");
    if (!body.isEmpty())
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!bearer.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
    for (const auto &h : headers)
        req.setRawHeader(h.first, h.second);
    QNetworkReply *reply = _nam->sendCustomRequest(req, method, body);

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    if (!reply->isFinished())
        loop.exec();

    Reply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.networkError = reply->error();
    out.body = reply->readAll();
    out.headers = reply->rawHeaderPairs();
    reply->deleteLater();
    return out;
}

DevserviceProcess::Reply DevserviceProcess::get(const QString &path, const QString &bearer)
{
    return request("GET", path, {}, bearer);
}

DevserviceProcess::Reply DevserviceProcess::post(const QString &path, const QJsonObject &body, const QString &bearer)
{
    return request("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact), bearer);
}

DevserviceProcess::Reply DevserviceProcess::del(const QString &path, const QString &bearer)
{
    return request("DELETE", path, {}, bearer);
}

bool DevserviceProcess::registerAccount(const QString &email, const QString &password)
{
    const Reply r = post(QStringLiteral("/v1/auth/register"), {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
    return r.status == 200 && r.code() == 0;
}

QString DevserviceProcess::login(const QString &email, const QString &password, const QString &deviceId, QString *refreshToken)
{
    const Reply r = post(QStringLiteral("/v1/auth/login"), {{QStringLiteral("email"), email},
                                                             {QStringLiteral("password"), password},
                                                             {QStringLiteral("device_id"), deviceId},
                                                             {QStringLiteral("platform"), QStringLiteral("windows")}});
    if (r.status != 200 || r.code() != 0)
        return {};
    if (refreshToken)
        *refreshToken = r.data().value(QStringLiteral("refresh_token")).toString();
    return r.data().value(QStringLiteral("access_token")).toString();
}

bool DevserviceProcess::addFault(const QJsonObject &fault)
{
    return post(QStringLiteral("/__faults"), fault).status == 200;
}

bool DevserviceProcess::clearFaults()
{
    return del(QStringLiteral("/__faults")).status == 200;
}

bool DevserviceProcess::setClockOffset(qint64 seconds)
{
    return post(QStringLiteral("/__clock"), {{QStringLiteral("offset_seconds"), seconds}}).status == 200;
}

int DevserviceProcess::beaconHits()
{
    const Reply reply = get(QStringLiteral("/__beacon"));
    return reply.status == 200 ? reply.data().value(QStringLiteral("count")).toInt(-1) : -1;
}

} // namespace torvel::test
