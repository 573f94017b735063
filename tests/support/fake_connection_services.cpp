#include "fake_connection_services.h"

#include <QCoroSignal>

namespace torvel::test {

QCoro::Task<void> FakeConnectionServices::autoConnect()
{
    calls << QStringLiteral("autoConnect");
    co_return;
}

QCoro::Task<void> FakeConnectionServices::connectWith(QString protocol)
{
    calls << QStringLiteral("connect:") + protocol;
    co_return;
}

QCoro::Task<void> FakeConnectionServices::disconnectTunnel()
{
    calls << QStringLiteral("disconnect");
    if (disconnectEndsIdle && facts.state == home::TunnelState::connected) {
        facts.state = home::TunnelState::idle;
        emit changed();
    }
    co_return;
}

QCoro::Task<void> FakeConnectionServices::setRoutingMode(QString mode)
{
    calls << QStringLiteral("routing:") + mode;
    if (mode != facts.routingMode) {
        facts.routingMode = mode;
        emit changed();
    }
    co_return;
}

QCoro::Task<void> FakeConnectionServices::connectToNode(QString code, QString name, std::optional<QString> region)
{
    calls << QStringLiteral("connectToNode:%1:%2:%3").arg(code, name, region.value_or(QStringLiteral("<none>")));
    co_return;
}

QCoro::Task<void> FakeConnectionServices::selectNode(QString code, QString name, std::optional<QString> region,
                                                     std::optional<QString> protocol)
{
    calls << QStringLiteral("selectNode:%1:%2:%3:%4")
                 .arg(code, name, region.value_or(QStringLiteral("<none>")), protocol.value_or(QStringLiteral("<none>")));
    facts.selectedCode = code;
    facts.selectedName = name;
    emit changed();
    co_return;
}

void FakeConnectionServices::setNodes(std::vector<Json> nodes)
{
    facts.nodes = nodes;
    published.push_back(std::move(nodes));
}

QCoro::Task<bool> FakeConnectionServices::login(QString email, QString password)
{
    calls << QStringLiteral("login:[%1]:[%2]").arg(email, password);
    if (loginResult) {
        sessionFacts.status = home::SessionFacts::Status::loggedIn;
        emit changed();
    } else {
        sessionFacts.message = QStringLiteral("邮箱或密码错误");
        emit changed();
    }
    co_return loginResult;
}

QCoro::Task<bool> FakeConnectionServices::registerUser(QString email, QString password)
{
    calls << QStringLiteral("register:[%1]:[%2]").arg(email, password);
    co_return loginResult;
}

QCoro::Task<std::vector<Json>> FakeConnectionServices::listNodes()
{
    calls << QStringLiteral("listNodes");
    if (holdNodes)
        co_await qCoro(this, &FakeConnectionServices::released);
    if (serviceFailure)
        throw std::runtime_error(serviceFailure->toStdString());
    std::vector<Json> answer = serviceNodes;  // co_return would move from the member
    co_return answer;
}

QCoro::Task<std::optional<std::vector<Json>>> FakeConnectionServices::loadNodesCache()
{
    std::optional<std::vector<Json>> answer = cache;
    co_return answer;
}

void FakeConnectionServices::saveNodesCache(std::vector<Json> nodes)
{
    savedCaches.push_back(std::move(nodes));
}

QString FakeConnectionServices::userMessage(std::exception_ptr error) const
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QStringLiteral("worded:") + QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("worded");
    }
}

QString FakeConnectionServices::friendlyError(const QString &text) const
{
    return QStringLiteral("friendly:") + text;
}

} // namespace torvel::test
