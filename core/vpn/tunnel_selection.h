#pragma once

#include "core/storage/local_state.h"

#include <QString>
#include <QVariantList>

#include <optional>

namespace torvel {

// The user's choices for the next tunnel: the node picked on a screen, the node last connected
// or picked (kept in the data folder), the routing mode (kept in the data folder) and the node
// list the node screen loaded. Plain data with the rules for choosing and keeping them.
class TunnelSelection {
public:
    const QVariantList &nodes() const { return _nodes; }
    void setNodes(QVariantList nodes) { _nodes = std::move(nodes); }
    const std::optional<QString> &selectedCode() const { return _selectedCode; }
    const std::optional<QString> &selectedName() const { return _selectedName; }
    const std::optional<QString> &selectedRegion() const { return _selectedRegion; }
    const std::optional<LastNode> &lastNode() const { return _lastNode; }
    const QString &routingMode() const { return _routingMode; }

    // A node picked for the next connect; it is kept as the last node at once.
    void select(const QString &code, const QString &name, const std::optional<QString> &region,
                const QString &protocol);
    // The node the next connect asks the service for: the picked one, else the last one; none
    // leaves the choice to the service.
    std::optional<QString> nodeToConnect() const;
    // The node a tunnel came up on, or the one just picked: the last node from now on.
    void keepAsLastNode(const QString &code, const QString &name, const QString &protocol);
    // Reads the last node from the data folder; a node picked already stays picked.
    void loadLastNode();

    // Answers whether the mode changed; an unknown one is ignored. A new mode is kept on disk.
    bool setRoutingMode(const QString &mode);
    // The mode kept on disk, when it holds a known one: answers whether it was read.
    bool loadRoutingMode();

private:
    QVariantList _nodes;
    std::optional<QString> _selectedCode, _selectedName, _selectedRegion;
    std::optional<LastNode> _lastNode;
    QString _routingMode = QStringLiteral("smart");
};

} // namespace torvel
