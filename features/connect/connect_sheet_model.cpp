#include "features/connect/connect_sheet_model.h"

#include "features/connect/connect_wording.h"

namespace torvel {

using home::TunnelState;
using Status = home::SessionFacts::Status;

void ConnectSheetModel::setServices(ConnectionServices *services)
{
    if (!followServices(this, _services, services, &ConnectSheetModel::refresh))
        return;
    emit servicesChanged();
    refresh();
}

void ConnectSheetModel::refresh()
{
    if (_services) {
        _t = _services->tunnel();
        _s = _services->session();
    }
    notifyShown();
}

void ConnectSheetModel::notifyShown()
{
    // The services notify for every rate sample too, which changes nothing on the sheet.
    if (_shown.update(*this))
        emit changed();
}

QString ConnectSheetModel::title() const
{
    return _s.status == Status::loggedIn ? QStringLiteral("连接") : QStringLiteral("登录后连接");
}

QString ConnectSheetModel::statusLine() const
{
    if (_t.state == TunnelState::connected)
        return QStringLiteral("已连接 · 流量已加密");
    if (_t.state == TunnelState::connecting)
        return QStringLiteral("正在建立隧道…");
    const std::optional<QString> message = _t.errorMessage ? _t.errorMessage : _s.message;
    if (!message)
        return QStringLiteral("选择协议后建立隧道");
    return connect::_friendly(*message);
}

bool ConnectSheetModel::statusIsError() const
{
    return !_t.connected() && _t.errorMessage.has_value();
}

bool ConnectSheetModel::showSignIn() const
{
    return _s.status != Status::loggedIn;
}

QString ConnectSheetModel::mainLabel() const
{
    switch (_t.state) {
    case TunnelState::connecting:
        return QStringLiteral("连接中…");
    case TunnelState::connected:
        return QStringLiteral("断开连接");
    case TunnelState::disconnecting:
        return QStringLiteral("断开中…");
    case TunnelState::idle:
    case TunnelState::failed:
        break;
    }
    return QStringLiteral("连接");
}

QString ConnectSheetModel::connectedLine() const
{
    QString name;
    if (_t.nodeName)
        name = *_t.nodeName;
    else if (_t.lastNodeName)
        name = *_t.lastNodeName;
    else
        name = _t.nodeCode.value_or(QStringLiteral("-"));
    return QStringLiteral("节点 ") + name + QStringLiteral(" · ") + _t.clientAddress.value_or(_t.protocol);
}

void ConnectSheetModel::toggleMode()
{
    _registerMode = !_registerMode;
    notifyShown();
}

void ConnectSheetModel::submit(const QString &email, const QString &password)
{
    if (!_services)
        return;
    [](QPointer<ConnectSheetModel> self, QPointer<ConnectionServices> svc, bool registerMode, QString email,
       QString password) -> QCoro::Task<void> {
        const bool ok = registerMode ? co_await svc->registerUser(email, password) : co_await svc->login(email, password);
        if (ok && self)
            self->refresh();
    }(this, _services, _registerMode, email.trimmed(), password);
}

void ConnectSheetModel::mainAction()
{
    if (!_services || _t.busy())
        return;
    [](QPointer<ConnectSheetModel> self, QPointer<ConnectionServices> svc, bool connected) -> QCoro::Task<void> {
        if (connected)
            co_await svc->disconnectTunnel();
        else
            co_await svc->connectWith(QString::fromLatin1(kProtocol));
        if (self)
            self->refresh();
    }(this, _services, _t.connected());
}

} // namespace torvel
