#pragma once

#include "services/connection_services.h"

#include <QPointer>

namespace torvel {

class SessionController;
class TunnelController;

// The connection screens' services over the application's session and tunnel controllers (the
// API client is the session's). The composition root makes one and hands it to the screens' services.
class AppConnectionServices : public ConnectionServices {
    Q_OBJECT
public:
    AppConnectionServices(SessionController *session, TunnelController *tunnel, QObject *parent = nullptr);

    home::TunnelFacts tunnel() const override;
    home::SessionFacts session() const override;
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

private:
    QPointer<SessionController> _session;
    QPointer<TunnelController> _tunnel;
    std::vector<Json> _nodes;  // the list last handed to the controller, as received
};

} // namespace torvel
