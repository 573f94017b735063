#include "core/vpn/tunnel_selection.h"

#include "core/logging/log_categories.h"
#include "core/storage/app_dirs.h"

#include <QFile>
#include <QSaveFile>

namespace torvel {

namespace {

bool isRoutingMode(const QString &mode)
{
    return mode == QLatin1String("smart") || mode == QLatin1String("global") || mode == QLatin1String("direct");
}

QString routingModeFile()
{
    return appDataFile(QStringLiteral("routing_mode"));
}

} // namespace

void TunnelSelection::select(const QString &code, const QString &name, const std::optional<QString> &region,
                             const QString &protocol)
{
    _selectedCode = code;
    _selectedName = name;
    if (region)
        _selectedRegion = region;
    keepAsLastNode(code, name, protocol);
}

std::optional<QString> TunnelSelection::nodeToConnect() const
{
    if (_selectedCode)
        return _selectedCode;
    if (_lastNode)
        return _lastNode->code;
    return std::nullopt;
}

void TunnelSelection::keepAsLastNode(const QString &code, const QString &name, const QString &protocol)
{
    _lastNode = LastNode{code, name, protocol};
    _lastNode->save();
}

void TunnelSelection::loadLastNode()
{
    _lastNode = LastNode::load();
    if (_lastNode && (!_selectedCode || _selectedCode->isEmpty())) {
        _selectedCode = _lastNode->code;
        _selectedName = _lastNode->name;
    }
}

bool TunnelSelection::setRoutingMode(const QString &mode)
{
    if (mode == _routingMode)
        return false;
    if (!isRoutingMode(mode)) {
        qCWarning(lcVpn) << "[tunnel] ignoring unknown routing mode" << mode;
        return false;
    }
    _routingMode = mode;
    QSaveFile file(routingModeFile());
    if (file.open(QIODevice::WriteOnly)) {
        file.write(mode.toUtf8());
        file.commit();
    }
    return true;
}

bool TunnelSelection::loadRoutingMode()
{
    QFile file(routingModeFile());
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    const QString mode = QString::fromUtf8(file.readAll()).trimmed();
    if (!isRoutingMode(mode))
        return false;
    _routingMode = mode;
    return true;
}

} // namespace torvel
