/*
 * Checks a proxy core's JSON config and reports the first problem in the core's own wording.
 * checkConfig parses the text, walks it through decodeObject against the static schema tables, and
 * then runs the semantic checks that schemas cannot express: inbounds, outbounds, endpoints,
 * rule-sets, rules, the default outbound and DNS. Decoding has to come first, because the later
 * helpers rely on the value types it has established. The checks share one set of outbound and
 * endpoint tags, which must be filled before the route default and the DNS detours are looked up
 * in it. Errors travel as strings, with an empty one meaning success, and a document that passes
 * also yields the setup values taken from it.
 */
#include "config_check.h"
#include "rule_set.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace devcore {

namespace {

using json = nlohmann::json;

// ---- decoding: the keys and value types the supported core accepts for what the client writes

enum class Kind { Bool, Int, Str, StrList, Obj, StrOrObj, ObjList, Typed, TypedList };

// Declared ahead because a Schema maps keys to Field while Field itself points back to Schema.
struct Field;
using Schema = std::map<std::string, Field>;
using TypedSchemas = std::map<std::string, const Schema *>;

// What one key accepts. A kind uses just the pointers named beside them and leaves the others
// null; the decoders follow them without a check, so kind and pointers must match. The pointers
// own nothing and refer to the tables below.
struct Field {
    Kind kind;
    const Schema *schema = nullptr;       // Obj, ObjList
    const TypedSchemas *typed = nullptr;  // Typed, TypedList
    const char *typeWord = nullptr;       // "inbound", "outbound", ... for unknown-type messages
};

// Short builders that keep the tables readable. Those taking a table keep its address, so the
// argument must be a namespace-scope object; a temporary would leave a dangling pointer.
Field b() { return {Kind::Bool}; }
Field i() { return {Kind::Int}; }
Field s() { return {Kind::Str}; }
Field sl() { return {Kind::StrList}; }
Field o(const Schema &schema) { return {Kind::Obj, &schema}; }
Field so(const Schema &schema) { return {Kind::StrOrObj, &schema}; }
Field ol(const Schema &schema) { return {Kind::ObjList, &schema}; }
Field tl(const TypedSchemas &typed, const char *word) { return {Kind::TypedList, nullptr, &typed, word}; }

// The tables list what is allowed, not what is required: an absent key passes decoding, and needed
// ones are tested later. A nested table stands before the table that takes its address.
const Schema kUtls{{"enabled", b()}, {"fingerprint", s()}};
const Schema kReality{{"enabled", b()}, {"public_key", s()}, {"short_id", s()}};
const Schema kTls{{"enabled", b()},      {"server_name", s()}, {"insecure", b()}, {"alpn", sl()},
                  {"min_version", s()},  {"max_version", s()}, {"utls", o(kUtls)}, {"reality", o(kReality)}};
const Schema kObfs{{"type", s()}, {"password", s()}};

// Numbers and strings are not interchangeable here: "mtu": "1500" fails as a string offered for an
// int, and a bare number for udp_timeout fails the other way round.
const Schema kTun{{"type", s()},          {"tag", s()},          {"interface_name", s()}, {"address", sl()},
                  {"mtu", i()},           {"auto_route", b()},   {"strict_route", b()},   {"stack", s()},
                  {"route_address", sl()}, {"route_exclude_address", sl()}, {"endpoint_independent_nat", b()},
                  {"udp_timeout", s()}};
const Schema kVless{{"type", s()},   {"tag", s()},  {"server", s()},  {"server_port", i()}, {"uuid", s()},
                    {"flow", s()},   {"network", s()}, {"packet_encoding", s()}, {"tls", o(kTls)}};
const Schema kHysteria2{{"type", s()},     {"tag", s()},       {"server", s()},    {"server_port", i()},
                        {"password", s()}, {"up_mbps", i()},   {"down_mbps", i()}, {"obfs", o(kObfs)},
                        {"tls", o(kTls)}};
const Schema kDirect{{"type", s()}, {"tag", s()}};
const Schema kBlock{{"type", s()}, {"tag", s()}};
const Schema kWgPeer{{"address", s()},        {"port", i()},        {"public_key", s()},
                     {"pre_shared_key", s()}, {"allowed_ips", sl()}, {"persistent_keepalive_interval", i()}};
const Schema kWireguard{{"type", s()},        {"tag", s()},        {"system", b()},        {"name", s()},
                        {"mtu", i()},         {"address", sl()},   {"private_key", s()},   {"listen_port", i()},
                        {"peers", ol(kWgPeer)}, {"udp_timeout", s()}, {"workers", i()}};
// Used for both udp and tcp servers. A local server has neither address nor detour, so those keys
// are unknown fields there.
const Schema kDnsServer{{"type", s()}, {"tag", s()}, {"server", s()}, {"server_port", i()}, {"detour", s()}};
const Schema kDnsLocal{{"type", s()}, {"tag", s()}};

// tun is the single inbound type accepted, which is why checkConfig can read tun options from an
// inbound without testing its type.
const TypedSchemas kInbounds{{"tun", &kTun}};
// The outbound form has one peer written flat into the object, with key names that differ from the
// endpoint form, so the two cannot share a schema.
const Schema kLegacyWireguard{{"type", s()},         {"tag", s()},           {"server", s()},
                               {"server_port", i()},  {"system_interface", b()}, {"gso", b()},
                               {"interface_name", s()}, {"local_address", sl()}, {"private_key", s()},
                               {"peer_public_key", s()}, {"pre_shared_key", s()}, {"workers", i()},
                               {"mtu", i()},          {"network", s()}};
const TypedSchemas kOutbounds{{"vless", &kVless},   {"hysteria2", &kHysteria2},       {"direct", &kDirect},
                              {"block", &kBlock}, {"wireguard", &kLegacyWireguard}};
const TypedSchemas kEndpoints{{"wireguard", &kWireguard}};
const TypedSchemas kDnsServers{{"udp", &kDnsServer}, {"tcp", &kDnsServer}, {"local", &kDnsLocal}};

const Schema kLog{{"disabled", b()}, {"level", s()}, {"output", s()}, {"timestamp", b()}};
const Schema kClashApi{{"external_controller", s()}, {"external_ui", s()},   {"secret", s()},
                       {"default_mode", s()},        {"access_control_allow_origin", sl()},
                       {"access_control_allow_private_network", b()}};
const Schema kExperimental{{"clash_api", o(kClashApi)}};
const Schema kDns{{"servers", tl(kDnsServers, "DNS server")}, {"final", s()}, {"strategy", s()},
                  {"disable_cache", b()}, {"independent_cache", b()}};
const Schema kRuleSet{{"type", s()}, {"tag", s()}, {"format", s()}, {"path", s()}};
// The list fields also take a single string, so "domain": "a.example" and "domain": ["a.example"]
// are both accepted.
const Schema kRule{{"action", s()},        {"outbound", s()},       {"protocol", sl()},  {"ip_version", i()},
                   {"ip_is_private", b()}, {"domain", sl()},        {"domain_suffix", sl()}, {"domain_keyword", sl()},
                   {"ip_cidr", sl()},      {"rule_set", sl()},      {"inbound", sl()},   {"network", sl()},
                   {"invert", b()}};
const Schema kDomainResolver{{"server", s()}, {"strategy", s()}, {"disable_cache", b()}, {"rewrite_ttl", i()},
                             {"client_subnet", s()}};
// The default resolver may be a plain server tag or an object whose "server" holds the tag;
// checkServerResolution reads both forms.
const Schema kRoute{{"rules", ol(kRule)}, {"rule_set", ol(kRuleSet)}, {"final", s()},
                    {"auto_detect_interface", b()}, {"default_interface", s()}, {"default_mark", i()},
                    {"default_domain_resolver", so(kDomainResolver)}};
const Schema kRoot{{"log", o(kLog)},           {"dns", o(kDns)},
                   {"endpoints", tl(kEndpoints, "endpoint")}, {"inbounds", tl(kInbounds, "inbound")},
                   {"outbounds", tl(kOutbounds, "outbound")}, {"route", o(kRoute)},
                   {"experimental", o(kExperimental)}};

std::string jsonKind(const json &v)
{
    if (v.is_string())
        return "string";
    if (v.is_boolean())
        return "bool";
    if (v.is_array())
        return "array";
    if (v.is_object())
        return "object";
    // A float shows its value because it is the usual reason an int is refused: mtu 1500.5 gives
    // "inbounds[0].mtu: json: cannot unmarshal number 1500.5 into Go value of type int".
    if (v.is_number_float())
        return "number " + v.dump();
    return "number";
}

std::string join(const std::string &path, const std::string &key)
{
    // The root has an empty path, so top-level keys appear without a leading dot: "dns", then
    // "dns.servers".
    return path.empty() ? key : path + "." + key;
}

std::string mismatch(const std::string &path, const json &v, const char *goType)
{
    return path + ": json: cannot unmarshal " + jsonKind(v) + " into Go value of type " + goType;
}

// Declared ahead because decodeTyped, decodeValue and decodeObject call one another to descend
// through nested values.
std::string decodeObject(const json &v, const Schema &schema, const std::string &path);

// Lets the object's own "type" choose the schema, then decodes the whole object with it. This is
// why the schemas reached this way list "type" as a key themselves.
std::string decodeTyped(const json &v, const TypedSchemas &typed, const char *word, const std::string &path)
{
    if (!v.is_object())
        return mismatch(path, v, "object");
    const auto t = v.find("type");
    // A missing or non-string type becomes an empty name, which no table contains, so it ends in
    // the unknown-type message rather than an exception.
    const std::string type = t != v.end() && t->is_string() ? t->get<std::string>() : "";
    const auto found = typed.find(type);
    if (found == typed.end())
        return path + ": unknown " + word + " type: " + type;
    return decodeObject(v, *found->second, path);
}

std::string decodeValue(const json &v, const Field &field, const std::string &path)
{
    // Null is accepted for any kind, as Go's JSON decoder does, so a key that has passed decoding
    // may still hold null afterwards.
    if (v.is_null())
        return {};
    switch (field.kind) {
    case Kind::Bool:
        return v.is_boolean() ? std::string() : mismatch(path, v, "bool");
    case Kind::Int:
        // True for signed and unsigned integers but not for floats, so 1500 passes and 1500.0 does
        // not.
        return v.is_number_integer() ? std::string() : mismatch(path, v, "int");
    case Kind::Str:
        return v.is_string() ? std::string() : mismatch(path, v, "string");
    case Kind::StrList:
        // A lone string stands for a list of one; strList unpacks it the same way.
        if (v.is_string())
            return {};
        if (!v.is_array())
            return mismatch(path, v, "[]string");
        for (std::size_t n = 0; n < v.size(); ++n) {
            if (!v[n].is_string())
                return mismatch(path + "[" + std::to_string(n) + "]", v[n], "string");
        }
        return {};
    case Kind::Obj:
        return decodeObject(v, *field.schema, path);
    case Kind::StrOrObj:
        return v.is_string() ? std::string() : decodeObject(v, *field.schema, path);
    case Kind::ObjList:
    case Kind::TypedList:
        if (!v.is_array())
            return mismatch(path, v, "[]object");
        for (std::size_t n = 0; n < v.size(); ++n) {
            const std::string item = path + "[" + std::to_string(n) + "]";
            // Elements go straight to the object decoders and so miss the null allowance above: a
            // null property passes, a null list element is an error.
            const std::string err = field.kind == Kind::ObjList ? decodeObject(v[n], *field.schema, item)
                                                                : decodeTyped(v[n], *field.typed, field.typeWord, item);
            if (!err.empty())
                return err;
        }
        return {};
    case Kind::Typed:
        return decodeTyped(v, *field.typed, field.typeWord, path);
    }
    // The switch handles each enumerator, so this is reached only by a value outside the enum.
    return {};
}

// Stops at the first bad key. The JSON library keeps object keys sorted, so with several mistakes
// the alphabetically first key is reported, not the one written first in the file.
std::string decodeObject(const json &v, const Schema &schema, const std::string &path)
{
    // The root has no path to show, so "config" takes its place: a file holding just [] gives
    // "config: json: cannot unmarshal array into Go value of type object".
    if (!v.is_object())
        return mismatch(path.empty() ? "config" : path, v, "object");
    for (auto it = v.begin(); it != v.end(); ++it) {
        const auto field = schema.find(it.key());
        const std::string keyPath = join(path, it.key());
        if (field == schema.end())
            return keyPath + ": json: unknown field \"" + it.key() + "\"";
        const std::string err = decodeValue(it.value(), field->second, keyPath);
        if (!err.empty())
            return err;
    }
    return {};
}

// ---- helpers for the checks after decoding

std::string str(const json &obj, const char *key, const std::string &fallback = {})
{
    // Absent, null and non-string values give the fallback, but an explicit empty string is
    // returned as it is. A tun with "stack": "" is therefore rejected instead of becoming "mixed".
    const auto it = obj.find(key);
    return it != obj.end() && it->is_string() ? it->get<std::string>() : fallback;
}

bool flag(const json &obj, const char *key)
{
    // Absent, null and false look the same here. A caller whose option defaults to true has to
    // test for the key itself, as checkConfig does for the log timestamp.
    const auto it = obj.find(key);
    return it != obj.end() && it->is_boolean() && it->get<bool>();
}

std::vector<std::string> strList(const json &obj, const char *key)
{
    std::vector<std::string> out;
    const auto it = obj.find(key);
    // Null has to be caught along with absence because decoding lets it through. The elements
    // below are read without a type test, since get throws on a non-string and decoding has
    // already refused those.
    if (it == obj.end() || it->is_null())
        return out;
    if (it->is_string())
        return {it->get<std::string>()};
    for (const json &item : *it)
        out.push_back(item.get<std::string>());
    return out;
}

const json &list(const json &obj, const char *key)
{
    // The result refers into obj or to this shared empty array. Callers must keep obj in a named
    // variable while they use the list; passing a temporary would leave the reference dangling.
    static const json empty = json::array();
    const auto it = obj.find(key);
    return it != obj.end() && it->is_array() ? *it : empty;
}

// Decoded length of unpadded URL-safe Base64 (or standard Base64 when `standard`), -1 when invalid.
int base64Length(std::string text, bool standard)
{
    if (standard) {
        // Padding is dropped however long it is. In URL-safe mode it stays and fails the alphabet
        // test below.
        while (!text.empty() && text.back() == '=')
            text.pop_back();
    }
    for (char c : text) {
        const bool common = std::isalnum(static_cast<unsigned char>(c));
        const bool extra = standard ? (c == '+' || c == '/') : (c == '-' || c == '_');
        if (!common && !extra)
            return -1;
    }
    // One leftover character carries 6 bits, too few for a byte, so no valid encoding has this
    // length.
    if (text.size() % 4 == 1)
        return -1;
    // A 32-byte key takes 43 characters without padding: 43 * 3 / 4 = 129 / 4 = 32 in integer
    // division. The padded form has 44 characters and drops to 43 above.
    return static_cast<int>(text.size() * 3 / 4);
}

bool isUuid(const std::string &text)
{
    // Just the dashed 8-4-4-4-12 form passes, with hex digits in either case; the 32-digit form
    // without dashes is refused.
    if (text.size() != 36)
        return false;
    for (std::size_t n = 0; n < text.size(); ++n) {
        const bool dash = n == 8 || n == 13 || n == 18 || n == 23;
        if (dash ? text[n] != '-' : !std::isxdigit(static_cast<unsigned char>(text[n])))
            return false;
    }
    return true;
}

// Checks an outbound's own options and returns the first error, or an empty string. Types with no
// test here pass. Resolving the server name is left to checkServerResolution, which runs once this
// has succeeded.
std::string checkOutbound(const json &out, std::size_t index)
{
    const std::string prefix = "create service: initialize outbound[" + std::to_string(index) + "]: ";
    const std::string type = str(out, "type");
    if (type == "vless" || type == "hysteria2") {
        if (str(out, "server").empty())
            return prefix + "missing server address";
    }
    if (type == "vless") {
        if (!isUuid(str(out, "uuid")))
            return prefix + "invalid uuid: " + str(out, "uuid");
        // The empty-object defaults let an absent section read as disabled in the flag tests.
        const json tls = out.value("tls", json::object());
        const json reality = tls.value("reality", json::object());
        // Keys of a disabled section are not examined, so a malformed public_key does no harm
        // while reality or TLS is off.
        if (flag(tls, "enabled") && flag(reality, "enabled")) {
            if (!flag(tls.value("utls", json::object()), "enabled"))
                return prefix + "uTLS is required by reality client";
            // This key is in the URL-safe alphabet without padding, unlike the WireGuard keys in
            // checkEndpoint, which use standard Base64.
            if (base64Length(str(reality, "public_key"), false) != 32)
                return prefix + "decode public_key: invalid public key: " + str(reality, "public_key");
            const std::string shortId = str(reality, "short_id");
            const bool hex = std::all_of(shortId.begin(), shortId.end(),
                                         [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
            // The limit is 8 bytes written as 16 hex digits. "0a1b" passes, "abc" fails for its
            // odd length, and an empty id passes because all_of is true for an empty range.
            if (shortId.size() > 16 || shortId.size() % 2 != 0 || !hex)
                return prefix + "decode short_id[" + shortId + "]: invalid short id";
        }
    }
    if (type == "hysteria2" && !flag(out.value("tls", json::object()), "enabled"))
        return prefix + "TLS required";
    return {};
}

// Needs no type test because WireGuard is the sole endpoint type that decoding accepts. Peers are
// checked in order, allowed IPs before the key.
std::string checkEndpoint(const json &ep, std::size_t index)
{
    const std::string prefix = "create service: initialize endpoint[" + std::to_string(index) + "]: ";
    if (base64Length(str(ep, "private_key"), true) != 32)
        return prefix + "decode private key: invalid key";
    if (strList(ep, "address").empty())
        return prefix + "missing local address";
    const json &peers = list(ep, "peers");
    for (std::size_t n = 0; n < peers.size(); ++n) {
        if (strList(peers[n], "allowed_ips").empty())
            return prefix + "missing allowed ips for peer " + std::to_string(n);
        if (base64Length(str(peers[n], "public_key"), true) != 32)
            return prefix + "decode public key for peer " + std::to_string(n) + ": invalid key";
    }
    return {};
}

bool enabledByEnvironment(const char *name)
{
    // Go's strconv.ParseBool, true side.
    static const std::set<std::string> yes{"1", "t", "T", "TRUE", "true", "True"};
    // An unset variable and any other text, such as "yes", count as off.
    const char *value = std::getenv(name);
    return value && yes.count(value);
}

// 1.12 still reads the legacy WireGuard outbound but stops on it unless its deprecation switch
// is set; the messages are the core's deprecation notice and its fatal hint.
bool legacyWireguardStops(CheckResult &result)
{
    const std::string notice = "legacy wireguard outbound is deprecated in sing-box 1.11.0 and will be removed in "
                               "sing-box 1.13.0, checkout documentation for migration: "
                               "https://sing-box.sagernet.org/migration/#migrate-wireguard-outbound-to-endpoint";
    // With the switch on, the notice is just a warning and the check goes on, so it is added again
    // for each further WireGuard outbound.
    if (enabledByEnvironment("ENABLE_DEPRECATED_WIREGUARD_OUTBOUND")) {
        result.notes.push_back({"WARN", notice});
        return false;
    }
    result.notes.push_back({"ERROR", notice});
    result.error = "to continuing using this feature, set environment variable ENABLE_DEPRECATED_WIREGUARD_OUTBOUND=true";
    // Set for this error alone, to tell it apart from those returned by the other checks.
    result.fromLogger = true;
    return true;
}

bool isIpLiteral(const std::string &host)
{
    // Sixteen bytes hold an IPv6 address, the larger of the two results. The bytes are not used,
    // only whether the text parses.
    unsigned char buffer[16];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// The server names a proxy outbound or endpoint dials.
std::vector<std::string> dialledHosts(const json &item)
{
    std::vector<std::string> hosts;
    // Outbounds name their target in "server", endpoints in each peer's "address". The endpoint's
    // own "address" is its local address list and is not dialled. A peer without an address adds
    // no host.
    if (!str(item, "server").empty())
        hosts.push_back(str(item, "server"));
    for (const json &peer : list(item, "peers")) {
        if (!str(peer, "address").empty())
            hosts.push_back(str(peer, "address"));
    }
    return hosts;
}

// A proxy server given by name is resolved by route.default_domain_resolver; without one the
// core takes its only DNS server (with several, it warns and asks the default one). A resolver
// that is itself dialled through this proxy makes the core refuse every lookup as a loop: the
// real core starts and then fails each connection; the stand-in stops at start with the same
// words, so such a document cannot pass unnoticed.
std::string checkServerResolution(const json &doc, const json &item, const std::string &prefix, CheckResult &result)
{
    std::vector<std::string> names;
    for (const std::string &host : dialledHosts(item)) {
        if (!isIpLiteral(host))
            names.push_back(host);
    }
    // With nothing but IP literals there is nothing to resolve, so such a proxy needs no DNS
    // server and causes no warning.
    if (names.empty())
        return {};
    const json dns = doc.value("dns", json::object());
    // Refers into the local copy above, which must therefore outlive it; the iterator found below
    // points into the same list.
    const json &servers = list(dns, "servers");
    const json route = doc.value("route", json::object());
    std::string resolver;
    if (const auto it = route.find("default_domain_resolver"); it != route.end())
        resolver = it->is_string() ? it->get<std::string>() : str(*it, "server");
    if (resolver.empty()) {
        if (servers.size() >= 2)
            result.notes.push_back({"WARN", "missing `route.default_domain_resolver` or `domain_resolver` in dial "
                                            "fields is deprecated in sing-box 1.12.0 and will be removed in sing-box "
                                            "1.14.0, checkout documentation for migration: "
                                            "https://sing-box.sagernet.org/migration/"
                                            "#migrate-outbound-dns-rule-items-to-domain-resolver"});
        // dns.final counts only when there are at least two servers. Servers "a" and "b" with
        // final "b" give "b"; without final they give "a"; a single server is used whatever final
        // says; with none the name stays empty and the search below fails.
        resolver = servers.size() < 2 || str(dns, "final").empty() ? (servers.empty() ? "" : str(servers[0], "tag"))
                                                                   : str(dns, "final");
    }
    const auto server = std::find_if(servers.begin(), servers.end(),
                                     [&](const json &s) { return str(s, "tag") == resolver; });
    if (server == servers.end())
        return prefix + "default domain resolver not found: " + resolver;
    // An item without a tag goes by its type, the same rule as addTag, so the comparison matches
    // the tag a detour can name. With item "proxy" and a resolver whose detour is "proxy", the
    // lookup would need the very connection it is meant to open. Just this direct case is
    // compared; longer chains are not followed.
    if (str(*server, "detour") == str(item, "tag", str(item, "type")))
        return prefix + "lookup " + names.front() + ": DNS query loopback in transport[" + resolver + "]";
    return {};
}

// Turns a byte offset into a position counted from 1. For "{\n x" and offset 3 the newline moves
// to row 2, the space to column 2, and the result is row 2, column 2. Columns count bytes, so a
// multi-byte character takes several.
std::string rowColumn(const std::string &text, std::size_t offset)
{
    std::size_t row = 1, column = 1;
    for (std::size_t n = 0; n < offset && n < text.size(); ++n) {
        if (text[n] == '\n') {
            ++row;
            column = 1;
        } else {
            ++column;
        }
    }
    return "row " + std::to_string(row) + ", column " + std::to_string(column);
}

} // namespace

// Runs the stages in the order the core would, create before start, and returns at the first
// failure with the error filled in. The ok flag is set at the very end. workDir is the base for
// relative rule-set paths.
CheckResult checkConfig(const std::string &path, const std::string &workDir)
{
    namespace fs = std::filesystem;
    CheckResult result;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.error = "read config at " + path + ": open " + path + ": no such file or directory";
        return result;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();

    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error &e) {
        // The parser counts bytes from 1 while rowColumn takes an offset from 0. The test for zero
        // keeps the unsigned subtraction from wrapping to a huge number.
        result.error = "decode config at " + path + ": invalid character: " + rowColumn(text, e.byte > 0 ? e.byte - 1 : 0);
        return result;
    }
    // The gate for everything below: unknown keys and wrong value types end here.
    if (std::string err = decodeObject(doc, kRoot, ""); !err.empty()) {
        result.error = "decode config at " + path + ": " + err;
        return result;
    }

    const json log = doc.value("log", json::object());
    // Timestamps are on unless the key is present and not true. This is set ahead of the service
    // checks so that a result failing in them carries it too.
    result.setup.timestamp = !log.contains("timestamp") || flag(log, "timestamp");

    // create service: inbounds, outbounds, endpoints, router
    const json &inbounds = list(doc, "inbounds");
    for (std::size_t n = 0; n < inbounds.size(); ++n) {
        const json &tun = inbounds[n];
        const std::string prefix = "create service: initialize inbound[" + std::to_string(n) + "]: ";
        const std::string stack = str(tun, "stack", "mixed");
        if (stack != "system" && stack != "gvisor" && stack != "mixed") {
            result.error = prefix + "unknown stack: " + stack;
            return result;
        }
        // Linux keeps an interface name in 16 bytes including the terminator, so 15 is the longest
        // that passes.
        if (str(tun, "interface_name").size() >= 16) {
            result.error = prefix + "invalid interface name: " + str(tun, "interface_name");
            return result;
        }
    }
    // Outbounds and endpoints share one tag namespace. The two loops below fill it, and the route
    // default and DNS detours are looked up in it afterwards.
    std::set<std::string> tags;
    auto addTag = [&](const json &item) -> bool {
        // An item without a tag is known by its type, so two untagged "direct" outbounds collide
        // as duplicates.
        const std::string tag = str(item, "tag", str(item, "type"));
        if (!tags.insert(tag).second) {
            result.error = "create service: duplicate outbound/endpoint tag: " + tag;
            return false;
        }
        return true;
    };
    // An outbound's or endpoint's own options failed (`err`), else the resolution of its server
    // name fails: the error is kept and the check ends.
    auto dialerFails = [&](const json &item, std::string err, const std::string &kind, std::size_t n) {
        // The item's own error takes precedence; resolution is examined only when there is none.
        // That step may add a warning to the result without failing.
        if (err.empty())
            err = checkServerResolution(doc, item, "create service: initialize " + kind + "[" + std::to_string(n) + "]: ", result);
        if (!err.empty())
            result.error = err;
        return !err.empty();
    };
    // Kept apart from the general tags because a DNS detour to one of these is refused even though
    // the tag exists.
    std::set<std::string> directTags;
    const json &outbounds = list(doc, "outbounds");
    for (std::size_t n = 0; n < outbounds.size(); ++n) {
        if (!addTag(outbounds[n]))
            return result;
        if (str(outbounds[n], "type") == "direct")
            directTags.insert(str(outbounds[n], "tag", "direct"));
        // The type test must come first, since legacyWireguardStops adds a note to the result
        // whenever it is called.
        if (str(outbounds[n], "type") == "wireguard" && legacyWireguardStops(result))
            return result;
        if (dialerFails(outbounds[n], checkOutbound(outbounds[n], n), "outbound", n))
            return result;
    }
    const json &endpoints = list(doc, "endpoints");
    for (std::size_t n = 0; n < endpoints.size(); ++n) {
        // The short circuit matters: after a duplicate tag, dialerFails does not run and so cannot
        // replace the error addTag has stored.
        if (!addTag(endpoints[n]) || dialerFails(endpoints[n], checkEndpoint(endpoints[n], n), "endpoint", n))
            return result;
    }
    // A named copy that has to stay alive while the rule-set and rule lists below refer into it.
    const json route = doc.value("route", json::object());
    const json &ruleSets = list(route, "rule_set");
    for (std::size_t n = 0; n < ruleSets.size(); ++n) {
        if (str(ruleSets[n], "type") != "local")
            continue;
        fs::path file = str(ruleSets[n], "path");
        // Relative paths start from workDir, not from the directory of this process: "geo.srs"
        // with workDir "/tmp/w" opens "/tmp/w/geo.srs".
        if (file.is_relative())
            file = fs::path(workDir) / file;
        const std::string prefix = "create service: initialize router: parse rule-set[" + std::to_string(n) + "]: ";
        std::ifstream ruleSet(file, std::ios::binary);
        // Opening alone is not enough of a test, because on Linux a directory can be opened as a
        // stream too.
        if (!fs::is_regular_file(file) || !ruleSet) {
            result.error = prefix + "open " + fs::absolute(file).lexically_normal().string() + ": no such file or directory";
            return result;
        }
        std::stringstream bytes;
        bytes << ruleSet.rdbuf();
        if (std::string err = readRuleSet(bytes.str()); !err.empty()) {
            result.error = prefix + err;
            return result;
        }
    }
    const json &rules = list(route, "rules");
    for (std::size_t n = 0; n < rules.size(); ++n) {
        // A rule without an action is a "route" rule and so must name an outbound; the other
        // actions do without one.
        const std::string action = str(rules[n], "action", "route");
        static const std::set<std::string> actions{"route", "sniff", "hijack-dns", "reject", "route-options"};
        if (!actions.count(action)) {
            result.error = "create service: initialize router: parse rule[" + std::to_string(n) + "]: unknown rule action: " + action;
            return result;
        }
        if (action == "route" && str(rules[n], "outbound").empty()) {
            result.error = "create service: initialize router: parse rule[" + std::to_string(n) + "]: missing outbound field";
            return result;
        }
    }

    // start service: default outbound, DNS servers
    const std::string finalTag = str(route, "final");
    // Endpoint tags are valid here as well. No "final" at all is accepted.
    if (!finalTag.empty() && !tags.count(finalTag)) {
        result.error = "start service: default outbound not found: " + finalTag;
        return result;
    }
    const json dns = doc.value("dns", json::object());
    std::set<std::string> dnsTags;
    for (const json &server : list(dns, "servers")) {
        dnsTags.insert(str(server, "tag"));
        const std::string detour = str(server, "detour");
        if (detour.empty())
            continue;
        // Existence is tested first so that a mistyped tag gets the more exact message.
        if (!tags.count(detour)) {
            result.error = "start service: outbound detour not found: " + detour;
            return result;
        }
        // Any direct outbound counts as empty, because its schema allows just type and tag and so
        // leaves no dial options to set.
        if (directTags.count(detour)) {
            result.error = "start service: detour to an empty direct outbound makes no sense";
            return result;
        }
    }
    const std::string dnsFinal = str(dns, "final");
    // Has to wait until the loop has collected the server tags, since final may name the last one.
    if (!dnsFinal.empty() && !dnsTags.count(dnsFinal)) {
        result.error = "start service: default DNS server not found: " + dnsFinal;
        return result;
    }

    CoreSetup &setup = result.setup;
    // The setup describes the first inbound; further ones are checked above but add nothing here.
    // Without inbounds these fields keep their defaults.
    if (!inbounds.empty()) {
        // The fallback is a name pattern in which the Linux kernel replaces %d with the first free
        // number.
        setup.interfaceName = str(inbounds[0], "interface_name", "tun%d");
        setup.addresses = strList(inbounds[0], "address");
        const auto mtu = inbounds[0].find("mtu");
        // An absent or null mtu leaves the default in place.
        if (mtu != inbounds[0].end() && mtu->is_number_integer())
            setup.mtu = mtu->get<int>();
        setup.autoRoute = flag(inbounds[0], "auto_route");
    }
    // Each absent level becomes an empty object, so without a clash_api section the controller,
    // secret and origins come out empty.
    const json clash = doc.value("experimental", json::object()).value("clash_api", json::object());
    setup.controller = str(clash, "external_controller");
    setup.secret = str(clash, "secret");
    setup.allowedOrigins = strList(clash, "access_control_allow_origin");
    result.ok = true;
    return result;
}

} // namespace devcore
