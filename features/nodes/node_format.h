#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace torvel::nodes {

using Json = nlohmann::ordered_json;

// How many nodes the service will eventually offer; the footer counts the ones still to come.
inline constexpr int kPlannedNodes = 38;

QString _protoName(const QString &id);
// "低" / "中" / "高"; the colour has cut points of its own (40 and 75).
QString loadLevel(std::int64_t load);
QColor loadColor(std::int64_t load);
QString _pendingNodesLabel(std::size_t count);

// Fields a row or card reads from one node map, with their defaults for missing keys.
struct NodeView {
    QString code;
    QString name;        // `name`, empty when missing
    QString region;
    QString description;
    QStringList protocols;
    std::int64_t load = 0;
    QString host;
    int port = 443;
    std::optional<int> rttMs;  // the service's figure, when present and not negative
};
NodeView viewOf(const Json &node);

// The row subtitle: description, else the protocols by display name joined with " · ", else "标准线路".
QString rowSubtitle(const NodeView &n);
// The grid card's protocol: the first protocol's display name, "Reality" when there is none.
QString cardProtocol(const NodeView &n);
// The grid's chips: "全部 <count>", then the distinct non-empty regions in order of first appearance.
QStringList regionChips(const std::vector<Json> &nodes);
// Name of the selected node for the grid's bottom bar and connect button.
QString selectedNameOf(const std::vector<Json> &nodes, const QString &code);

} // namespace torvel::nodes
