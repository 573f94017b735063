#pragma once

#include "features/nodes/node_format.h"
#include "services/connection_services.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace torvel {

// Opens one TCP connection and answers the milliseconds it took, or none when it was not
// established within the timeout. The connection is dropped at once either way.
using ProbeConnector =
    std::function<QCoro::Task<std::optional<int>>(QString host, quint16 port, std::chrono::milliseconds timeout)>;
QCoro::Task<std::optional<int>> tcpConnectProbe(QString host, quint16 port, std::chrono::milliseconds timeout);

// The nodes tab: the cached list at once, then the service's list, every node's TCP latency,
// and the node actions. It is the only writer of the tunnel controller's node list.
class NodesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvel::ConnectionServices *services READ services WRITE setServices NOTIFY servicesChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    // The error panel's message: the worded error, worded once more for display.
    Q_PROPERTY(QString panelMessage READ panelMessage NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString footer READ footer NOTIFY changed)
    Q_PROPERTY(QStringList regionChips READ regionChips NOTIFY changed)
    Q_PROPERTY(QString selectedName READ selectedName NOTIFY changed)
    Q_PROPERTY(bool canConnectSelected READ canConnectSelected NOTIFY changed)
    Q_PROPERTY(int pendingProbes READ pendingProbes NOTIFY changed)
public:
    enum Role {
        CodeRole = Qt::UserRole + 1,
        NameRole,          // `name`, else the code
        CardNameRole,      // `name`, empty when missing
        RegionRole,
        SubtitleRole,      // list row subtitle
        CardSubtitleRole,  // description or "标准线路"
        LoadTextRole,
        LoadColorRole,
        ConnectedHereRole,
        SelectedHereRole,
        HighlightedRole,   // grid: selected or connected
        CurrentRole,       // grid: connected
        LatencyTextRole,   // grid: "42ms" or "—"
        HasLatencyRole,
        ProtocolRole,      // grid: first protocol's display name
        ActionTextRole,
        ActionEnabledRole,
    };
    Q_ENUM(Role)

    struct ProbeSettings {
        std::chrono::milliseconds connectTimeout{3000};
        quint16 fallbackPort = 443;
        ProbeConnector connector = tcpConnectProbe;
    };

    // Probes running at the same time at most; the other nodes of a wave wait their turn.
    static constexpr int kProbesInFlight = 32;

    explicit NodesModel(QObject *parent = nullptr);
    ~NodesModel() override;

    ConnectionServices *services() const { return _services; }
    // The first services given start the cache-then-network bootstrap.
    void setServices(ConnectionServices *services);
    void setProbeSettings(ProbeSettings settings) { _probe = std::move(settings); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool loading() const { return _loading; }
    bool refreshing() const { return _refreshing; }
    QString errorText() const { return _error.value_or(QString()); }
    bool hasError() const { return _error.has_value(); }
    QString panelMessage() const;
    int count() const { return int(_nodes.size()); }
    QString subtitle() const;
    QString footer() const { return nodes::_pendingNodesLabel(_nodes.size()); }
    QStringList regionChips() const { return nodes::regionChips(_nodes); }
    QString selectedName() const;
    bool canConnectSelected() const;
    // Nodes of the current waves not measured yet, waiting ones included.
    int pendingProbes() const { return _pendingProbes; }
    int probesInFlight() const { return _probesInFlight; }
    const std::vector<Json> &nodeList() const { return _nodes; }
    std::optional<int> latencyOf(const QString &code) const { return _latency.value(code); }

    // The grid is shown from 900 available pixels on, and only with nodes to show.
    Q_INVOKABLE bool useGrid(qreal width) const { return width >= 900 && !_nodes.empty(); }
    // Called by the shell each time the tab is selected.
    Q_INVOKABLE void reload();
    // Pull-to-refresh and the error panel's retry: not silent.
    Q_INVOKABLE void refresh() { _load(false); }
    // The empty panel's retry and the grid's "测速": silent when nodes are shown.
    Q_INVOKABLE void retry() { _load(std::nullopt); }
    Q_INVOKABLE void connectRow(int row);
    Q_INVOKABLE void pickCard(int row);
    Q_INVOKABLE void connectSelected();

    QCoro::Task<void> _bootstrap();
    QCoro::Task<void> _load(std::optional<bool> silent);
    QCoro::Task<void> _probeAll(std::vector<Json> list);
    QCoro::Task<std::optional<int>> _probeOne(QString host, int port);
    QCoro::Task<void> _connectWithSheet(QString code, QString name, QString region);
    QCoro::Task<void> _pick(QString code, QString name);

Q_SIGNALS:
    void servicesChanged();
    void changed();
    // The shell switches to the home tab, where the busy view then shows.
    void goHome();
    // A transient confirmation for the snack bar (2 seconds).
    void snack(const QString &text);
    void probeWaveFinished();

private:
    QCoro::Task<void> _probeLane(std::shared_ptr<std::deque<nodes::NodeView>> queue);
    QCoro::Task<void> _probeEntry(QString code, QString host, int port, std::optional<int> rttMs);
    void setNodes(std::vector<Json> nodes);
    void latencyArrived(const QString &code);
    home::TunnelFacts _facts;  // the tunnel as of its last notification

    QPointer<ConnectionServices> _services;
    std::vector<Json> _nodes;
    QHash<QString, std::optional<int>> _latency;
    QHash<QString, QList<int>> _rowsOfCode;
    bool _loading = true;
    bool _refreshing = false;
    std::optional<QString> _error;
    int _pendingProbes = 0;
    int _probesInFlight = 0;
    ProbeSettings _probe;
};

} // namespace torvel
