#pragma once

#include <QObject>
#include <QString>

namespace torvel {

class AutoReconnect;
class ConnectivityEvents;
class TunnelController;
class TunnelRecheck;

// Keeps a tunnel up on the user's behalf: the check after a resume or a network change, the
// automatic reconnect after an unexpected end, and the notices about both. The composition root
// makes one per run; a user's own connect or disconnect never causes a notice.
class TunnelKeeper : public QObject {
    Q_OBJECT
public:
    // `dataDir`: where the auto-reconnect choice is kept (the data folder of this run by default).
    TunnelKeeper(TunnelController *tunnel, ConnectivityEvents *events, QString dataDir = QString(),
                 QObject *parent = nullptr);

    AutoReconnect *autoReconnect() const { return _autoReconnect; }
    TunnelRecheck *recheck() const { return _recheck; }

    static QString recoveredText() { return QStringLiteral("连接已恢复"); }

signals:
    // The text of a system notification: the worded reason of an unexpected end, or
    // recoveredText() when a recheck or an automatic reconnect brought the tunnel back.
    void notice(const QString &text);

private:
    void ended(const QString &reason);
    void recovered();

    AutoReconnect *_autoReconnect;
    TunnelRecheck *_recheck;
};

} // namespace torvel
