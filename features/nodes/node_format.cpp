#include "features/nodes/node_format.h"

#include "services/connection_facts.h"

namespace torvel::nodes {

using home::jsonText;

QString _protoName(const QString &id)
{
    if (id == QLatin1String("wireguard"))
        return QStringLiteral("WireGuard");
    if (id == QLatin1String("vless-reality"))
        return QStringLiteral("Reality");
    if (id == QLatin1String("hysteria2"))
        return QStringLiteral("Hysteria2");
    return id;
}

QString loadLevel(std::int64_t load)
{
    if (load < 35)
        return QStringLiteral("低");
    if (load < 70)
        return QStringLiteral("中");
    return QStringLiteral("高");
}

QColor loadColor(std::int64_t load)
{
    if (load < 40)
        return QColor(0x10, 0xB9, 0x81);
    if (load < 75)
        return QColor(0xD9, 0x77, 0x06);
    return QColor(0xDC, 0x26, 0x26);
}

QString _pendingNodesLabel(std::size_t count)
{
    if (count == 0)
        return {};
    const long long rest = kPlannedNodes - static_cast<long long>(count);
    if (rest <= 0)
        return {};
    if (rest >= 30)
        return QStringLiteral("30+ 节点待开放");
    const long long m = rest / 10 * 10;
    return m > 0 ? QString::number(m) + QStringLiteral("+ 节点待开放") : QString();
}

// A number member as an integer (a fraction is cut off); none when missing or not a number.
static std::optional<std::int64_t> jsonInt(const Json &node, const char *key)
{
    if (!node.is_object())
        return std::nullopt;
    const auto it = node.find(key);
    if (it == node.end() || !it->is_number())
        return std::nullopt;
    if (it->is_number_float())
        return static_cast<std::int64_t>(it->get<double>());
    if (it->is_number_unsigned())
        return static_cast<std::int64_t>(it->get<std::uint64_t>());
    return it->get<std::int64_t>();
}

NodeView viewOf(const Json &node)
{
    NodeView v;
    v.code = jsonText(node, "code");
    v.name = jsonText(node, "name");
    v.region = jsonText(node, "region");
    v.description = jsonText(node, "description");
    v.host = jsonText(node, "host");
    if (node.is_object()) {
        const auto it = node.find("protocols");
        if (it != node.end() && it->is_array()) {
            for (const Json &p : *it)
                v.protocols << (p.is_string() ? QString::fromStdString(p.get<std::string>())
                                              : QString::fromStdString(p.dump()));
        }
    }
    v.load = jsonInt(node, "load").value_or(0);
    v.port = static_cast<int>(jsonInt(node, "port").value_or(443));
    if (const auto rtt = jsonInt(node, "rtt_ms"); rtt && *rtt >= 0)
        v.rttMs = static_cast<int>(*rtt);
    return v;
}

QString rowSubtitle(const NodeView &n)
{
    if (!n.description.isEmpty())
        return n.description;
    if (n.protocols.isEmpty())
        return QStringLiteral("标准线路");
    QStringList names;
    for (const QString &p : n.protocols)
        names << _protoName(p);
    return names.join(QStringLiteral(" · "));
}

QString cardProtocol(const NodeView &n)
{
    return n.protocols.isEmpty() ? QStringLiteral("Reality") : _protoName(n.protocols.first());
}

QStringList regionChips(const std::vector<Json> &nodes)
{
    QStringList out{QStringLiteral("全部 ") + QString::number(nodes.size())};
    for (const Json &n : nodes) {
        const QString r = jsonText(n, "region");
        if (!r.isEmpty() && out.indexOf(r, 1) < 0)
            out << r;
    }
    return out;
}

QString selectedNameOf(const std::vector<Json> &nodes, const QString &code)
{
    if (const Json *n = home::findNode(nodes, code)) {
        const QString name = jsonText(*n, "name");
        if (!name.isEmpty())
            return name;
    }
    return code;
}

} // namespace torvel::nodes
