#include "app/app_connection_services.h"

#include "core/config/json_fields.h"
#include "core/net/api_client.h"
#include "core/net/error_wording.h"
#include "core/session/session_controller.h"
#include "core/storage/local_state.h"
#include "core/vpn/tunnel_controller.h"

#include <QJsonDocument>

namespace torvel {

namespace {

std::optional<QString> opt(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

std::optional<QDateTime> opt(const QDateTime &time)
{
    return time.isValid() ? std::optional<QDateTime>(time) : std::nullopt;
}

home::TunnelState stateOf(TunnelState s)
{
    switch (s) {
    case TunnelState::idle: return home::TunnelState::idle;
    case TunnelState::connecting: return home::TunnelState::connecting;
    case TunnelState::connected: return home::TunnelState::connected;
    case TunnelState::disconnecting: return home::TunnelState::disconnecting;
    case TunnelState::failed: return home::TunnelState::failed;
    }
    return home::TunnelState::idle;
}

Json fromVariant(const QVariant &value)
{
    const QByteArray text = QJsonDocument::fromVariant(QVariantList{value}).toJson(QJsonDocument::Compact);
    const Json wrapped = Json::parse(text.constData(), nullptr, false);
    return wrapped.is_array() && !wrapped.empty() ? wrapped.front() : Json();
}

} // namespace

AppConnectionServices::AppConnectionServices(SessionController *session, TunnelController *tunnel, QObject *parent)
    : ConnectionServices(parent)
    , _session(session)
    , _tunnel(tunnel)
{
    if (_tunnel)
        QObject::connect(_tunnel, &TunnelController::changed, this, &ConnectionServices::changed);
    if (_session)
        QObject::connect(_session, &SessionController::changed, this, &ConnectionServices::changed);
}

home::TunnelFacts AppConnectionServices::tunnel() const
{
    home::TunnelFacts t;
    if (!_tunnel)
        return t;
    const TunnelController &c = *_tunnel;
    t.state = stateOf(c.state());
    t.protocol = c.protocol();
    t.routingMode = c.routingMode();
    t.errorMessage = opt(c.errorMessage());
    t.connectedAt = opt(c.connectedAt());
    t.nodeCode = opt(c.nodeCode());
    t.nodeName = opt(c.nodeName());
    t.nodeRegion = opt(c.nodeRegion());
    t.nodeDescription = opt(c.nodeDescription());
    t.clientAddress = opt(c.clientAddress());
    t.selectedCode = opt(c.selectedCode());
    t.selectedName = opt(c.selectedName());
    if (const auto last = c.lastNode())
        t.lastNodeName = last->name;
    t.exitIp = opt(c.exitIp());
    t.downRate = c.downRate();
    t.upRate = c.upRate();
    for (qint64 s : c.rateSamples())
        t.rateSamples.push_back(s);
    t.step = c.step();
    t.stepStartedAt = opt(c.stepStartedAt());
    t.latencyMs = c.latencyMs();
    // The list as it was received when this list handed it over; otherwise the controller's copy.
    if (!_nodes.empty() || c.nodes().isEmpty()) {
        t.nodes = _nodes;
    } else {
        for (const QVariant &n : c.nodes())
            t.nodes.push_back(fromVariant(n));
    }
    return t;
}

home::SessionFacts AppConnectionServices::session() const
{
    home::SessionFacts s;
    if (!_session)
        return s;
    switch (_session->status()) {
    case SessionStatus::restoring: s.status = home::SessionFacts::Status::restoring; break;
    case SessionStatus::loggedIn: s.status = home::SessionFacts::Status::loggedIn; break;
    case SessionStatus::loggedOut: s.status = home::SessionFacts::Status::loggedOut; break;
    }
    s.message = _session->message();
    if (const auto &p = _session->profile()) {
        s.hasProfile = true;
        s.planName = p->planName;
        s.expiresAt = p->expiresAt;
        s.quotaBytes = p->quotaBytes;
        s.usedBytes = p->usedBytes;
    }
    return s;
}

QCoro::Task<void> AppConnectionServices::autoConnect()
{
    if (QPointer<TunnelController> t = _tunnel)
        co_await t->autoConnectAsync();
}

QCoro::Task<void> AppConnectionServices::connectWith(QString protocol)
{
    if (QPointer<TunnelController> t = _tunnel)
        co_await t->connectAsync(protocol);
}

QCoro::Task<void> AppConnectionServices::disconnectTunnel()
{
    if (QPointer<TunnelController> t = _tunnel)
        co_await t->disconnectAsync();
}

QCoro::Task<void> AppConnectionServices::setRoutingMode(QString mode)
{
    if (QPointer<TunnelController> t = _tunnel)
        co_await t->setRoutingModeAsync(mode);
}

QCoro::Task<void> AppConnectionServices::connectToNode(QString code, QString name, std::optional<QString> region)
{
    if (QPointer<TunnelController> t = _tunnel)
        co_await t->connectToNodeAsync(code, name, region);
}

QCoro::Task<void> AppConnectionServices::selectNode(QString code, QString name, std::optional<QString> region,
                                                    std::optional<QString> protocol)
{
    if (QPointer<TunnelController> t = _tunnel)
        co_await t->selectNodeAsync(code, name, region, protocol);
}

void AppConnectionServices::setNodes(std::vector<Json> nodes)
{
    QVariantList list;
    for (const Json &n : nodes)
        list << json::toVariant(n);
    _nodes = std::move(nodes);
    if (_tunnel)
        _tunnel->setNodes(list);
}

QCoro::Task<bool> AppConnectionServices::login(QString email, QString password)
{
    QPointer<SessionController> s = _session;
    if (!s)
        co_return false;
    co_return co_await s->login(email, password);
}

QCoro::Task<bool> AppConnectionServices::registerUser(QString email, QString password)
{
    QPointer<SessionController> s = _session;
    if (!s)
        co_return false;
    co_return co_await s->registerAccount(email, password);
}

QCoro::Task<std::vector<Json>> AppConnectionServices::listNodes()
{
    ApiClient *api = _session ? _session->api() : nullptr;
    if (!api)
        throw std::runtime_error("Bad state: no service client");
    co_return co_await api->listNodes();
}

QCoro::Task<std::optional<std::vector<Json>>> AppConnectionServices::loadNodesCache()
{
    co_return NodesCache::load();
}

void AppConnectionServices::saveNodesCache(std::vector<Json> nodes)
{
    NodesCache::save(nodes);
}

QString AppConnectionServices::userMessage(std::exception_ptr error) const
{
    return torvel::userMessage(error);
}

QString AppConnectionServices::friendlyError(const QString &text) const
{
    return torvel::friendlyError(text);
}

} // namespace torvel
