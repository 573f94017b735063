#pragma once

#include "services/connection_facts.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <exception>
#include <optional>
#include <vector>

namespace torvel {

// Everything the connection screens (home, busy views, connect sheet, node list) need from the
// long-lived services, in one place: the screens never reach the controllers directly, so the
// view models are tested against a scripted implementation and the application binds the real
// controllers here once.
class ConnectionServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by the application")
public:
    using QObject::QObject;

    virtual home::TunnelFacts tunnel() const = 0;
    virtual home::SessionFacts session() const = 0;

    // Tunnel controller operations; none of them throws.
    virtual QCoro::Task<void> autoConnect() = 0;
    virtual QCoro::Task<void> connectWith(QString protocol) = 0;
    virtual QCoro::Task<void> disconnectTunnel() = 0;
    virtual QCoro::Task<void> setRoutingMode(QString mode) = 0;
    virtual QCoro::Task<void> connectToNode(QString code, QString name, std::optional<QString> region) = 0;
    virtual QCoro::Task<void> selectNode(QString code, QString name, std::optional<QString> region,
                                         std::optional<QString> protocol) = 0;
    // The node list screen is the only caller: it hands every list it loads to the controller.
    virtual void setNodes(std::vector<Json> nodes) = 0;

    // Session operations; each answers true on success.
    virtual QCoro::Task<bool> login(QString email, QString password) = 0;
    virtual QCoro::Task<bool> registerUser(QString email, QString password) = 0;

    // The service's node list (throws on failure) and the node list cache (never throws).
    virtual QCoro::Task<std::vector<Json>> listNodes() = 0;
    virtual QCoro::Task<std::optional<std::vector<Json>>> loadNodesCache() = 0;
    virtual void saveNodesCache(std::vector<Json> nodes) = 0;

    // The user's wording of a failure (the service's own message, or a worded transport failure).
    virtual QString userMessage(std::exception_ptr error) const = 0;
    virtual QString friendlyError(const QString &text) const = 0;

    // Whether the window is on screen: the screens' tickers only run while it is. Set by the
    // application from the root state (or by a test).
    bool windowShown() const { return _windowShown; }
    void setWindowShown(bool shown)
    {
        if (shown == _windowShown)
            return;
        _windowShown = shown;
        emit changed();
    }

Q_SIGNALS:
    // Any of the tunnel's or the session's fields changed, or the window was shown or hidden.
    void changed();

private:
    bool _windowShown = true;
};

// Points a screen model at other services: stops following the old ones' `changed` and follows the
// new ones' with `onChange`. Answers false (and does nothing) when they are the same.
template<typename Model>
bool followServices(Model *model, QPointer<ConnectionServices> &current, ConnectionServices *next,
                    void (Model::*onChange)())
{
    if (current == next)
        return false;
    if (current)
        QObject::disconnect(current, nullptr, model, nullptr);
    current = next;
    if (current)
        QObject::connect(current, &ConnectionServices::changed, model, onChange);
    return true;
}

} // namespace torvel
