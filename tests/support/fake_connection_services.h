#pragma once

#include "services/connection_services.h"

#include <QStringList>

#include <stdexcept>

namespace torvel::test {

// A scripted stand-in for the application's services: fields are set by the test, operations
// are recorded, and the node request can be held until the test releases it.
class FakeConnectionServices : public ConnectionServices {
    Q_OBJECT
public:
    using ConnectionServices::ConnectionServices;

    home::TunnelFacts facts;
    home::SessionFacts sessionFacts;
    QStringList calls;                         // "autoConnect", "connect:hysteria2", ...
    std::optional<std::vector<Json>> cache;    // what the node cache holds
    std::vector<std::vector<Json>> savedCaches;
    std::vector<std::vector<Json>> published;  // every list handed to the controller
    std::vector<Json> serviceNodes;            // what listNodes answers
    std::optional<QString> serviceFailure;     // listNodes throws this message instead
    bool holdNodes = false;                    // listNodes waits for releaseNodes()
    bool loginResult = true;
    bool disconnectEndsIdle = true;            // disconnect drives the state to idle

    void notify() { emit changed(); }
    void releaseNodes() { emit released(); }

    home::TunnelFacts tunnel() const override { return facts; }
    home::SessionFacts session() const override { return sessionFacts; }
    QCoro::Task<void> autoConnect() override;
    QCoro::Task<void> connectWith(QString protocol) override;
    QCoro::Task<void> disconnectTunnel() override;
    QCoro::Task<void> setRoutingMode(QString mode) override;
    QCoro::Task<void> connectToNode(QString code, QString name, std::optional<QString> region) override;
    QCoro::Task<void> selectNode(QString code, QString name, std::optional<QString> region,
                                 std::optional<QString> protocol) override;
    void setNodes(std::vector<Json> nodes) override;
    QCoro::Task<bool> login(QString email, QString password) override;
    QCoro::Task<bool> registerUser(QString email, QString password) override;
    QCoro::Task<std::vector<Json>> listNodes() override;
    QCoro::Task<std::optional<std::vector<Json>>> loadNodesCache() override;
    void saveNodesCache(std::vector<Json> nodes) override;
    QString userMessage(std::exception_ptr error) const override;
    QString friendlyError(const QString &text) const override;

Q_SIGNALS:
    void released();
};

} // namespace torvel::test
