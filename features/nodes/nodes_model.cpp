#include "features/nodes/nodes_model.h"

#include "core/vpn/tunnel_probes.h"

#include <QColor>

namespace torvel {

using home::TunnelState;

QCoro::Task<std::optional<int>> tcpConnectProbe(QString host, quint16 port, std::chrono::milliseconds timeout)
{
    return tcpConnectMillis(std::move(host), port, timeout);
}

NodesModel::NodesModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

NodesModel::~NodesModel() = default;

namespace {

// The rows and the selection line show the tunnel's state, its node and the selected node only.
bool listShowsChange(const home::TunnelFacts &before, const home::TunnelFacts &after)
{
    return before.state != after.state || before.nodeCode != after.nodeCode
        || before.selectedCode != after.selectedCode;
}

} // namespace

void NodesModel::setServices(ConnectionServices *services)
{
    if (_services == services)
        return;
    const bool first = !_services;
    if (_services)
        disconnect(_services, nullptr, this, nullptr);
    _services = services;
    if (_services) {
        connect(_services, &ConnectionServices::changed, this, [this] {
            home::TunnelFacts next = _services->tunnel();
            const bool shownFactsChanged = listShowsChange(_facts, next);
            _facts = std::move(next);
            // A new rate sample every second while connected: nothing the list shows.
            if (!shownFactsChanged)
                return;
            if (!_nodes.empty())
                emit dataChanged(index(0), index(int(_nodes.size()) - 1));
            emit changed();
        });
        _facts = _services->tunnel();
    }
    emit servicesChanged();
    if (first && _services)
        _bootstrap();
}

QCoro::Task<void> NodesModel::_bootstrap()
{
    QPointer<NodesModel> self(this);
    QPointer<ConnectionServices> svc(_services);
    const auto cached = co_await svc->loadNodesCache();
    if (!self || !svc)
        co_return;
    if (cached && !cached->empty()) {
        setNodes(*cached);
        _loading = false;
        emit changed();
        _probeAll(*cached);
        svc->setNodes(*cached);
    }
    co_await _load(!_nodes.empty());
}

void NodesModel::reload()
{
    _load(!_nodes.empty());
}

QCoro::Task<void> NodesModel::_load(std::optional<bool> silent)
{
    QPointer<NodesModel> self(this);
    QPointer<ConnectionServices> svc(_services);
    if (!svc)
        co_return;
    if (silent.value_or(!_nodes.empty()))
        _refreshing = true;
    else
        _loading = true;
    _error.reset();
    emit changed();

    if (svc->session().status != home::SessionFacts::Status::loggedIn) {
        _loading = false;
        setNodes({});
        emit changed();
        co_return;
    }
    try {
        std::vector<Json> result = co_await svc->listNodes();
        if (!self || !svc)
            co_return;
        setNodes(result);
        _loading = false;
        _refreshing = false;
        emit changed();
        svc->saveNodesCache(result);
        svc->setNodes(result);
        _probeAll(std::move(result));
    } catch (...) {
        if (!self || !svc)
            co_return;
        // A list already on screen stays; the failure is then silent.
        if (_nodes.empty())
            _error = svc->userMessage(std::current_exception());
        _loading = false;
        _refreshing = false;
        emit changed();
    }
}

QCoro::Task<void> NodesModel::_probeAll(std::vector<Json> list)
{
    QPointer<NodesModel> self(this);
    auto queue = std::make_shared<std::deque<nodes::NodeView>>();
    for (const Json &entry : list) {
        nodes::NodeView n = nodes::viewOf(entry);
        if (!n.code.isEmpty() && !n.host.isEmpty())
            queue->push_back(std::move(n));
    }
    _pendingProbes += int(queue->size());
    emit changed();
    // A fixed number of lanes takes the nodes in turn: a list of any length opens at most
    // kProbesInFlight sockets at once and ends within (length / lanes) probe times.
    // Counted first: a lane whose nodes answer at once empties the queue while the others start.
    const std::size_t laneCount = std::min<std::size_t>(kProbesInFlight, queue->size());
    std::vector<QCoro::Task<void>> lanes;
    for (std::size_t i = 0; i < laneCount; ++i)
        lanes.push_back(_probeLane(queue));
    for (auto &lane : lanes)
        co_await lane;
    if (self)
        emit probeWaveFinished();
}

QCoro::Task<void> NodesModel::_probeLane(std::shared_ptr<std::deque<nodes::NodeView>> queue)
{
    QPointer<NodesModel> self(this);
    while (self && !queue->empty()) {
        const nodes::NodeView n = queue->front();
        queue->pop_front();
        co_await _probeEntry(n.code, n.host, n.port, n.rttMs);
    }
}

QCoro::Task<void> NodesModel::_probeEntry(QString code, QString host, int port, std::optional<int> rttMs)
{
    QPointer<NodesModel> self(this);
    ++_probesInFlight;
    std::optional<int> ms = co_await _probeOne(host, port);
    if (!self)
        co_return;
    --_probesInFlight;
    --_pendingProbes;
    if (!ms)
        ms = rttMs;
    // Later waves overwrite earlier figures for the same node; nothing is ever cleared.
    _latency.insert(code, ms);
    latencyArrived(code);
}

QCoro::Task<std::optional<int>> NodesModel::_probeOne(QString host, int port)
{
    QPointer<NodesModel> self(this);
    const ProbeSettings probe = _probe;  // a copy: the model may go away meanwhile
    QList<int> ports{port};
    if (port != probe.fallbackPort)
        ports << probe.fallbackPort;
    for (int pass = 0; pass < 2; ++pass) {
        for (int p : ports) {
            std::optional<int> ms;
            try {
                // The connector times the connect itself, away from this thread's event loop.
                ms = co_await probe.connector(host, quint16(p), probe.connectTimeout);
            } catch (...) {
                ms.reset();
            }
            if (ms || !self)
                co_return ms;
        }
    }
    co_return std::nullopt;
}

void NodesModel::latencyArrived(const QString &code)
{
    for (int row : _rowsOfCode.value(code))
        emit dataChanged(index(row), index(row), {LatencyTextRole, HasLatencyRole});
    emit changed();
}

void NodesModel::setNodes(std::vector<Json> nodes)
{
    beginResetModel();
    _nodes = std::move(nodes);
    _rowsOfCode.clear();
    for (std::size_t i = 0; i < _nodes.size(); ++i)
        _rowsOfCode[home::jsonText(_nodes[i], "code")].append(int(i));
    endResetModel();
}

QString NodesModel::subtitle() const
{
    if (_loading)
        return QStringLiteral("正在获取节点…");
    if (!_error)
        return QStringLiteral("智能选择 · 共 ") + QString::number(_nodes.size()) + QStringLiteral(" 个可用节点");
    return QStringLiteral("获取失败");
}

QString NodesModel::panelMessage() const
{
    if (!_error || !_services)
        return {};
    return _services->friendlyError(*_error);
}

QString NodesModel::selectedName() const
{
    const QString code = _facts.selectedCode.value_or(QString());
    if (code.isEmpty())
        return QStringLiteral("未选择");
    return nodes::selectedNameOf(_nodes, code);
}

bool NodesModel::canConnectSelected() const
{
    return !_facts.selectedCode.value_or(QString()).isEmpty();
}

int NodesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_nodes.size());
}

QVariant NodesModel::data(const QModelIndex &idx, int role) const
{
    if (!idx.isValid() || idx.row() < 0 || std::size_t(idx.row()) >= _nodes.size())
        return {};
    const nodes::NodeView n = nodes::viewOf(_nodes[std::size_t(idx.row())]);
    const bool connectedHere = _facts.state == TunnelState::connected && _facts.nodeCode == n.code;
    const bool selectedHere = !connectedHere && _facts.selectedCode == n.code;
    const bool current = _facts.connected() && _facts.nodeCode.value_or(QString()) == n.code;
    switch (role) {
    case CodeRole:
        return n.code;
    case Qt::DisplayRole:
    case NameRole:
        return n.name.isEmpty() ? n.code : n.name;
    case CardNameRole:
        return n.name;
    case RegionRole:
        return n.region;
    case SubtitleRole:
        return nodes::rowSubtitle(n);
    case CardSubtitleRole:
        return n.description.isEmpty() ? QStringLiteral("标准线路") : n.description;
    case LoadTextRole:
        return QStringLiteral("负载 ") + nodes::loadLevel(n.load);
    case LoadColorRole:
        return nodes::loadColor(n.load);
    case ConnectedHereRole:
        return connectedHere;
    case SelectedHereRole:
        return selectedHere;
    case HighlightedRole:
        return current || _facts.selectedCode == n.code;
    case CurrentRole:
        return current;
    case LatencyTextRole: {
        const auto ms = _latency.value(n.code);
        return ms ? QString::number(*ms) + QStringLiteral("ms") : QStringLiteral("—");
    }
    case HasLatencyRole:
        return _latency.value(n.code).has_value();
    case ProtocolRole:
        return nodes::cardProtocol(n);
    case ActionTextRole:
        return connectedHere ? QStringLiteral("使用中") : QStringLiteral("连接");
    case ActionEnabledRole:
        return !connectedHere && !_facts.busy();
    default:
        return {};
    }
}

QHash<int, QByteArray> NodesModel::roleNames() const
{
    return {
        {CodeRole, "code"},
        {NameRole, "name"},
        {CardNameRole, "cardName"},
        {RegionRole, "region"},
        {SubtitleRole, "subtitle"},
        {CardSubtitleRole, "cardSubtitle"},
        {LoadTextRole, "loadText"},
        {LoadColorRole, "loadColor"},
        {ConnectedHereRole, "connectedHere"},
        {SelectedHereRole, "selectedHere"},
        {HighlightedRole, "highlighted"},
        {CurrentRole, "current"},
        {LatencyTextRole, "latencyText"},
        {HasLatencyRole, "hasLatency"},
        {ProtocolRole, "protocol"},
        {ActionTextRole, "actionText"},
        {ActionEnabledRole, "actionEnabled"},
    };
}

void NodesModel::connectRow(int row)
{
    if (row < 0 || std::size_t(row) >= _nodes.size())
        return;
    const nodes::NodeView n = nodes::viewOf(_nodes[std::size_t(row)]);
    _connectWithSheet(n.code, n.name.isEmpty() ? n.code : n.name, n.region);
}

QCoro::Task<void> NodesModel::_connectWithSheet(QString code, QString name, QString region)
{
    QPointer<ConnectionServices> svc(_services);
    if (!svc || svc->tunnel().busy())
        co_return;
    emit goHome();
    // _pickFromList: the state is checked again, as the tab switch may have let time pass.
    if (!svc || svc->tunnel().busy())
        co_return;
    co_await svc->connectToNode(code, name, region);
}

void NodesModel::pickCard(int row)
{
    if (row < 0 || std::size_t(row) >= _nodes.size())
        return;
    const nodes::NodeView n = nodes::viewOf(_nodes[std::size_t(row)]);
    QPointer<NodesModel> self(this);
    QPointer<ConnectionServices> svc(_services);
    if (!svc)
        return;
    std::optional<QString> protocol;
    if (!n.protocols.isEmpty())
        protocol = n.protocols.first();
    [](QPointer<NodesModel> self, QPointer<ConnectionServices> svc, nodes::NodeView n,
       std::optional<QString> protocol) -> QCoro::Task<void> {
        co_await svc->selectNode(n.code, n.name, n.region, protocol);
        if (self)
            emit self->snack(QStringLiteral("已选择 ") + n.name + QStringLiteral("，点「连接此节点」生效"));
    }(self, svc, n, protocol);
}

void NodesModel::connectSelected()
{
    const QString code = _facts.selectedCode.value_or(QString());
    if (code.isEmpty())
        return;
    _pick(code, nodes::selectedNameOf(_nodes, code));
}

QCoro::Task<void> NodesModel::_pick(QString code, QString name)
{
    QPointer<ConnectionServices> svc(_services);
    if (!svc)
        co_return;
    co_await svc->connectToNode(code, name.isEmpty() ? code : name, std::nullopt);
}

} // namespace torvel
