#include "core/vpn/connect_answer.h"

#include "core/net/transport_error.h"

namespace torvel {

namespace {

std::optional<QString> jsonText(const Json &object, const char *key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

const Json &objectMember(const Json &answer, const char *key)
{
    const auto it = answer.find(key);
    if (it == answer.end() || !it->is_object())
        throw StateError(QStringLiteral("connect config lacks the \"%1\" object").arg(QLatin1String(key)));
    return *it;
}

std::int64_t portOf(const Json &value)
{
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number())
        return static_cast<std::int64_t>(value.get<double>());
    throw StateError(QStringLiteral("connect config has no valid port"));
}

} // namespace

AnsweredNode answeredNode(const Json &answer)
{
    const auto nodeIt = answer.find("node");
    const Json node = nodeIt != answer.end() && nodeIt->is_object() ? *nodeIt : Json();
    AnsweredNode out{jsonText(node, "code"), jsonText(node, "name"), jsonText(node, "region"),
                     jsonText(node, "description")};
    if (!out.name)
        out.name = out.code;
    return out;
}

TunnelConfig tunnelConfigFrom(const Json &answer, const QString &protocol, const QString &routingMode,
                              const std::optional<QString> &wireguardPrivateKey,
                              std::optional<QString> &clientAddress)
{
    TunnelConfig config;
    config.protocol = protocol;
    config.routingMode = routingMode;
    const Json &node = objectMember(answer, "node");
    const auto host = jsonText(node, "host");
    if (!host || host->isEmpty())
        throw StateError(QStringLiteral("connect config lacks the node host"));
    config.host = *host;

    if (protocol == QLatin1String("wireguard")) {
        const Json &client = objectMember(answer, "client");
        clientAddress = jsonText(client, "address");
        config.port = portOf(node.value("port", Json()));
        Json params = Json::object();
        for (const char *key : {"address", "dns", "mtu", "keepalive", "allowed_ips"}) {
            if (client.contains(key))
                params[key] = client.at(key);
        }
        params["server_public_key"] = node.value("public_key", Json());
        params["private_key"] = wireguardPrivateKey ? wireguardPrivateKey->toStdString() : std::string();
        config.params = std::move(params);
    } else {
        const Json &params = objectMember(answer, "params");
        clientAddress.reset();
        const auto paramsPort = params.find("port");
        config.port = paramsPort != params.end() && paramsPort->is_number() ? portOf(*paramsPort)
                                                                            : portOf(node.value("port", Json()));
        config.params = params;
    }
    return config;
}

} // namespace torvel
