#include "core/net/error_wording.h"

#include "core/net/api_exception.h"
#include "core/net/transport_error.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

namespace torvel {

namespace {

const QString kTls = QStringLiteral("安全连接失败，请检查网络环境");
const QString kTimeout = QStringLiteral("服务器响应超时，请检查网络后重试");
const QString kLookup = QStringLiteral("无法解析服务器地址，请检查网络后重试");
const QString kConnect = QStringLiteral("无法连接服务器，请检查网络后重试");
const QString kFormat = QStringLiteral("服务器返回数据异常，请稍后重试或升级客户端");
const QString kProtocol = QStringLiteral("与服务器通信异常，请稍后重试");

enum class NetClass { None, Tls, Timeout, Socket, Format, Protocol };

NetClass classOf(const std::exception &error)
{
    if (const auto *t = dynamic_cast<const TransportError *>(&error)) {
        switch (t->kind()) {
        case TransportError::Kind::Tls: return NetClass::Tls;
        case TransportError::Kind::Timeout: return NetClass::Timeout;
        case TransportError::Kind::HostLookup:
        case TransportError::Kind::Refused:
        case TransportError::Kind::Reset:
        case TransportError::Kind::Closed:
        case TransportError::Kind::Unreachable: return NetClass::Socket;
        case TransportError::Kind::Format:
        case TransportError::Kind::TooLarge: return NetClass::Format;
        case TransportError::Kind::Protocol: return NetClass::Protocol;
        }
    }
    if (dynamic_cast<const nlohmann::json::parse_error *>(&error))
        return NetClass::Format;
    return NetClass::None;
}

bool containsAny(const QString &probe, std::initializer_list<const char *> words)
{
    for (const char *w : words) {
        if (probe.contains(QLatin1String(w)))
            return true;
    }
    return false;
}

std::optional<QString> networkMessage(NetClass type, const QString &text)
{
    const QString probe = text.toLower();
    if (type == NetClass::Tls || containsAny(probe, {"handshake", "certificate"}))
        return kTls;
    if (type == NetClass::Timeout || containsAny(probe, {"timeout", "timed out"}))
        return kTimeout;
    if (type == NetClass::Socket
        || containsAny(probe, {"socketexception", "connection refused", "connection closed",
                               "failed host lookup", "network is unreachable", "no route to host",
                               "connection reset", "broken pipe"})) {
        if (containsAny(probe, {"failed host lookup", "nodename nor servname"}))
            return kLookup;
        return kConnect;
    }
    if (type == NetClass::Format || probe.contains(QLatin1String("formatexception")))
        return kFormat;
    if (type == NetClass::Protocol || probe.contains(QLatin1String("httpexception")))
        return kProtocol;
    return std::nullopt;
}

// Rule 3 of userMessage: the failure's own text when it is short readable Chinese.
QString cleaned(const QString &text, const QString &fallback)
{
    static const QRegularExpression fileRef(QStringLiteral("\\(file:[^)]*\\)"));
    static const QRegularExpression frameNo(QStringLiteral("#\\d+"));
    static const QRegularExpression asciiWord(QStringLiteral("[A-Za-z]{4,}"));
    static const QRegularExpression chinese(QStringLiteral("[\\x{4E00}-\\x{9FA5}]"));

    QString s = text;
    const qsizetype colon = s.indexOf(QStringLiteral(": "));
    if (colon > 0 && colon < 24)
        s = s.mid(colon + 2);
    s = s.simplified();
    s = s.remove(fileRef).trimmed();
    s = s.remove(frameNo).trimmed();
    if (s.isEmpty())
        return fallback;
    if (s.contains(asciiWord) && !s.contains(chinese))
        return fallback;
    if (s.size() <= 60)
        return s;
    return s.left(60) + QStringLiteral("…");
}

} // namespace

QString errorText(const std::exception &error)
{
    if (const auto *api = dynamic_cast<const ApiException *>(&error))
        return api->toString();
    if (const auto *f = dynamic_cast<const Failure *>(&error))
        return f->text();
    return QString::fromUtf8(error.what());
}

QString errorText(std::exception_ptr error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return errorText(e);
    } catch (const QString &s) {
        return s;
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

std::optional<QString> _networkMessage(const std::exception &error)
{
    return networkMessage(classOf(error), errorText(error));
}

std::optional<QString> _networkMessage(std::exception_ptr error)
{
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return _networkMessage(e);
    } catch (...) {
        return networkMessage(NetClass::None, errorText(error));
    }
}

std::optional<QString> _networkMessage(const QString &text)
{
    return networkMessage(NetClass::None, text);
}

QString userMessage(const std::exception &error, const QString &fallback)
{
    if (const auto *api = dynamic_cast<const ApiException *>(&error)) {
        const QString m = api->message().trimmed();
        return m.isEmpty() ? fallback : m;
    }
    if (auto net = _networkMessage(error))
        return *net;
    return cleaned(errorText(error), fallback);
}

QString userMessage(std::exception_ptr error, const QString &fallback)
{
    if (!error)
        return fallback;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return userMessage(e, fallback);
    } catch (...) {
        return userMessage(errorText(error), fallback);
    }
}

QString userMessage(const QString &text, const QString &fallback)
{
    if (auto net = _networkMessage(text))
        return *net;
    return cleaned(text, fallback);
}

QString friendlyError(const QString &text)
{
    return userMessage(text, kDefaultErrorFallback);
}

} // namespace torvel
