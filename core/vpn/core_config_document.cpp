#include "core/vpn/core_config_document.h"

#include "core/settings/app_settings.h"

#include <cmath>
#include <string>

namespace torvel {

CoreDocumentSettings CoreDocumentSettings::fromAppSettings()
{
    const AppSettings &s = appSettings();
    return {s.controllerAddress, s.controllerSecret, s.realityServerName, s.smartProxySuffixes};
}

namespace core_document {

namespace {

constexpr auto kNoBrowserOrigin = "http://controller.invalid";
// The resolver reached without the proxy: a public one that answers well from the networks our
// users are on.
constexpr auto kDirectDnsTag = "direct-dns";
constexpr auto kDirectDnsServer = "223.5.5.5";

std::string str(const QString &text)
{
    return text.toStdString();
}

// The text form of a parameter: strings as they are, numbers and booleans in their JSON form;
// absent or null values take the default.
std::string paramText(const Json &params, const char *key, const std::string &fallback)
{
    if (!params.is_object())
        return fallback;
    const auto it = params.find(key);
    if (it == params.end() || it->is_null())
        return fallback;
    if (it->is_string())
        return it->get<std::string>();
    return it->dump();
}

// A list parameter given either as a JSON list or as comma-separated text.
Json textList(const Json &params, const char *key)
{
    Json out = Json::array();
    if (!params.is_object() || !params.contains(key))
        return out;
    const Json &value = params.at(key);
    auto add = [&out](const std::string &item) {
        const QString trimmed = QString::fromStdString(item).trimmed();
        if (!trimmed.isEmpty())
            out.push_back(trimmed.toStdString());
    };
    if (value.is_array()) {
        for (const Json &item : value)
            add(item.is_string() ? item.get<std::string>() : item.dump());
    } else if (value.is_string()) {
        for (const QString &part : QString::fromStdString(value.get<std::string>()).split(QLatin1Char(',')))
            add(part.toStdString());
    } else if (!value.is_null()) {
        add(value.dump());
    }
    return out;
}

// A whole-number parameter given as a number or numeric text.
std::int64_t intParam(const Json &params, const char *key, std::int64_t fallback)
{
    if (!params.is_object() || !params.contains(key))
        return fallback;
    const Json &value = params.at(key);
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_float())
        return static_cast<std::int64_t>(std::trunc(value.get<double>()));
    if (value.is_string()) {
        bool ok = false;
        const qlonglong n = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return fallback;
}

// The proxy outbound of `type` to the node's server (port 443 when the service gives none).
Json serverOutbound(const char *type, const TunnelConfig &config)
{
    Json o = Json::object();
    o["type"] = type;
    o["tag"] = "proxy";
    o["server"] = str(config.host);
    o["server_port"] = config.port > 0 ? config.port : 443;
    return o;
}

Json tlsFor(const std::string &serverName)
{
    Json tls = Json::object();
    tls["enabled"] = true;
    tls["server_name"] = serverName;
    return tls;
}

Json vlessOutbound(const TunnelConfig &config, const CoreDocumentSettings &settings)
{
    const Json &p = config.params;
    Json o = serverOutbound("vless", config);
    o["uuid"] = paramText(p, "uuid", "");
    o["flow"] = paramText(p, "flow", "xtls-rprx-vision");
    Json tls = tlsFor(paramText(p, "sni", str(settings.realityServerName)));
    Json utls = Json::object();
    utls["enabled"] = true;
    utls["fingerprint"] = paramText(p, "fingerprint", "chrome");
    tls["utls"] = utls;
    Json reality = Json::object();
    reality["enabled"] = true;
    reality["public_key"] = paramText(p, "public_key", "");
    reality["short_id"] = paramText(p, "short_id", "");
    tls["reality"] = reality;
    o["tls"] = tls;
    return o;
}

Json hysteria2Outbound(const TunnelConfig &config)
{
    const Json &p = config.params;
    Json o = serverOutbound("hysteria2", config);
    o["password"] = paramText(p, "password", "");
    Json tls = tlsFor(paramText(p, "sni", str(config.host)));
    const bool insecure = p.is_object() && p.contains("insecure") && p.at("insecure").is_boolean()
                          && p.at("insecure").get<bool>();
    tls["insecure"] = insecure;
    o["tls"] = tls;
    return o;
}

// The current core takes WireGuard only as an endpoint (the outbound form is gone); it shares
// the outbound tag space, so the routes and the DNS detour still find "proxy".
Json wireguardEndpoint(const TunnelConfig &config)
{
    const Json &p = config.params;
    Json addresses = Json::array();
    for (const Json &a : textList(p, "address")) {
        std::string address = a.get<std::string>();
        if (address.find('/') == std::string::npos)
            address += address.find(':') == std::string::npos ? "/32" : "/128";
        addresses.push_back(address);
    }
    Json allowed = textList(p, "allowed_ips");
    if (allowed.empty())
        allowed = Json::array({"0.0.0.0/0"});

    Json peer = Json::object();
    peer["address"] = str(config.host);
    peer["port"] = config.port;
    peer["public_key"] = paramText(p, "server_public_key", "");
    peer["allowed_ips"] = allowed;
    peer["persistent_keepalive_interval"] = intParam(p, "keepalive", 25);

    Json e = Json::object();
    e["type"] = "wireguard";
    e["tag"] = "proxy";
    e["mtu"] = intParam(p, "mtu", 1420);
    e["address"] = addresses;
    e["private_key"] = paramText(p, "private_key", "");
    e["peers"] = Json::array({peer});
    return e;
}

bool isDirectMode(const QString &routingMode)
{
    return routingMode == QLatin1String("direct");
}

bool isWireguard(const TunnelConfig &config)
{
    return config.protocol == QLatin1String("wireguard");
}

} // namespace

Json outbound(const TunnelConfig &config, const CoreDocumentSettings &settings)
{
    if (config.protocol == QLatin1String("vless-reality") || config.protocol == QLatin1String("reality"))
        return vlessOutbound(config, settings);
    if (config.protocol == QLatin1String("hysteria2"))
        return hysteria2Outbound(config);
    if (isWireguard(config))
        return wireguardEndpoint(config);
    // Anything else is handed to the core as the service described it.
    Json copy = config.params.is_object() ? config.params : Json::object();
    copy["tag"] = "proxy";
    return copy;
}

Json buildRoute(const QString &routingMode, const CoreDocumentSettings &settings)
{
    Json rules = Json::array();
    rules.push_back({{"action", "sniff"}});
    rules.push_back({{"protocol", "dns"}, {"action", "hijack-dns"}});
    rules.push_back({{"ip_version", 6}, {"action", "reject"}});
    rules.push_back({{"ip_is_private", true}, {"action", "route"}, {"outbound", "direct"}});

    Json route = Json::object();
    route["auto_detect_interface"] = true;
    // Server names of the proxy (and any other name the core itself dials) are resolved by the
    // directly dialled server; the core 1.13 refuses to start without one once there are two.
    route["default_domain_resolver"] = kDirectDnsTag;
    if (isDirectMode(routingMode)) {
        route["final"] = "direct";
        route["rules"] = rules;
        return route;
    }
    route["final"] = "proxy";
    if (routingMode == QLatin1String("smart")) {
        Json ruleSets = Json::array();
        for (const char *name : {"geosite-cn", "geoip-cn"}) {
            Json rs = Json::object();
            rs["type"] = "local";
            rs["tag"] = name;
            rs["format"] = "binary";
            rs["path"] = std::string(name) + ".srs";
            ruleSets.push_back(rs);
        }
        route["rule_set"] = ruleSets;
        Json suffixes = Json::array();
        for (const QString &s : settings.smartProxySuffixes)
            suffixes.push_back(str(s));
        rules.push_back({{"domain_suffix", suffixes}, {"outbound", "proxy"}});
        rules.push_back({{"rule_set", Json::array({"geosite-cn", "geoip-cn"})}, {"outbound", "direct"}});
    }
    route["rules"] = rules;
    return route;
}

Json buildConfig(const TunnelConfig &config, const QString &adapterName,
                 const CoreDocumentSettings &settings)
{
    Json doc = Json::object();
    doc["log"] = {{"level", "info"}, {"timestamp", true}};

    Json clashApi = Json::object();
    clashApi["external_controller"] = str(settings.controllerAddress);
    clashApi["secret"] = str(settings.controllerSecret);
    // The core lets every browser origin read the API when this list is empty; an origin under
    // the reserved ".invalid" name belongs to no web page, so no page the user opens can read it.
    clashApi["access_control_allow_origin"] = Json::array({kNoBrowserOrigin});
    doc["experimental"] = {{"clash_api", clashApi}};

    std::string dnsServer = "8.8.8.8";
    if (isWireguard(config)) {
        const Json dns = textList(config.params, "dns");
        if (!dns.empty())
            dnsServer = dns.front().get<std::string>();
    }
    Json remote = Json::object();
    remote["type"] = "udp";
    remote["tag"] = "remote";
    remote["server"] = dnsServer;
    remote["detour"] = "proxy";
    // Dialled without the proxy: resolves the proxy's own server name (through "remote" that
    // would loop back into the proxy) and every name in direct mode, where the proxy may be down.
    Json direct = Json::object();
    direct["type"] = "udp";
    direct["tag"] = kDirectDnsTag;
    direct["server"] = kDirectDnsServer;
    Json dnsSection = Json::object();
    dnsSection["servers"] = Json::array({remote, direct});
    dnsSection["final"] = isDirectMode(config.routingMode) ? kDirectDnsTag : "remote";
    doc["dns"] = dnsSection;

    Json tun = Json::object();
    tun["type"] = "tun";
    tun["tag"] = "tun-in";
    tun["interface_name"] = str(adapterName);
    tun["address"] = Json::array({"172.19.0.1/30"});
    tun["mtu"] = 1420;
    tun["auto_route"] = true;
    tun["strict_route"] = true;
    tun["stack"] = "gvisor";
    doc["inbounds"] = Json::array({tun});

    Json directOutbound = Json::object();
    directOutbound["type"] = "direct";
    directOutbound["tag"] = "direct";
    if (isWireguard(config)) {
        doc["endpoints"] = Json::array({outbound(config, settings)});
        doc["outbounds"] = Json::array({directOutbound});
    } else {
        doc["outbounds"] = Json::array({outbound(config, settings), directOutbound});
    }
    doc["route"] = buildRoute(config.routingMode, settings);
    return doc;
}

QString serialize(const Json &document)
{
    return QString::fromStdString(document.dump(2));
}

} // namespace core_document

} // namespace torvel
