#include "scene_connection.h"

#include "core/config/json_fields.h"
#include "core/net/error_wording.h"
#include "services/screen_services.h"

#include <QJsonDocument>

namespace torvel::scenes {

namespace {

std::optional<QString> opt(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

home::TunnelState stateNamed(const QString &name)
{
    using home::TunnelState;
    if (name == QLatin1String("connecting"))
        return TunnelState::connecting;
    if (name == QLatin1String("connected"))
        return TunnelState::connected;
    if (name == QLatin1String("disconnecting"))
        return TunnelState::disconnecting;
    if (name == QLatin1String("failed"))
        return TunnelState::failed;
    return TunnelState::idle;
}

} // namespace

SceneConnection::SceneConnection(QObject *parent) : FakeConnectionServices(parent)
{
    loginResult = false;
    disconnectEndsIdle = false;
    connect(this, &SceneConnection::edited, this, &SceneConnection::takeEdits);
}

void SceneConnection::componentComplete()
{
    takeEdits();
    ScreenServices::instance()->setConnection(this);
}

void SceneConnection::takeEdits()
{
    facts = tunnelFacts();
    sessionFacts = sessionFactsNow();
    serviceNodes = nodeList();
    notify();
}

std::vector<Json> SceneConnection::nodeList() const
{
    const Json list = json::parse(QJsonDocument::fromVariant(_nodes).toJson(QJsonDocument::Compact));
    return list.is_array() ? std::vector<Json>(list.begin(), list.end()) : std::vector<Json>{};
}

home::TunnelFacts SceneConnection::tunnelFacts() const
{
    home::TunnelFacts t;
    t.state = stateNamed(_tunnelState);
    t.protocol = _protocol;
    t.routingMode = _routingMode;
    t.errorMessage = opt(_errorMessage);
    if (_connectedSecondsAgo >= 0)
        t.connectedAt = _builtAt.addSecs(-_connectedSecondsAgo);
    t.nodeDescription = opt(_nodeDescription);
    t.clientAddress = opt(_clientAddress);
    t.downRate = std::int64_t(_downRate);
    t.upRate = std::int64_t(_upRate);
    for (const QVariant &sample : _rateSamples)
        t.rateSamples.push_back(sample.toLongLong());
    t.step = _step;
    if (t.busy())
        t.stepStartedAt = _builtAt.addMSecs(-_stepMsAgo);
    if (_latencyMs >= 0)
        t.latencyMs = _latencyMs;
    t.nodeCode = opt(_nodeCode);
    t.nodeName = opt(_nodeName);
    t.nodeRegion = opt(_nodeRegion);
    t.selectedCode = opt(_selectedCode);
    t.selectedName = opt(_selectedName);
    t.lastNodeName = opt(_lastNodeName);
    t.exitIp = opt(_exitIp);
    t.nodes = published.empty() ? nodeList() : published.back();
    return t;
}

home::SessionFacts SceneConnection::sessionFactsNow() const
{
    using Status = home::SessionFacts::Status;
    home::SessionFacts s;
    s.status = _sessionStatus == QLatin1String("loggedOut") ? Status::loggedOut
             : _sessionStatus == QLatin1String("restoring") ? Status::restoring : Status::loggedIn;
    s.message = opt(_sessionMessage);
    s.hasProfile = s.status == Status::loggedIn;
    s.planName = _planName;
    if (_daysLeft >= -9999)
        s.expiresAt = _builtAt.addDays(_daysLeft).addSecs(3600);
    s.quotaBytes = std::int64_t(_quotaBytes);
    s.usedBytes = std::int64_t(_usedBytes);
    return s;
}

QString SceneConnection::userMessage(std::exception_ptr error) const
{
    return torvel::userMessage(error);
}

QString SceneConnection::friendlyError(const QString &text) const
{
    return torvel::friendlyError(text);
}

} // namespace torvel::scenes
