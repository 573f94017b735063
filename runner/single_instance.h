#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>

#include <functional>
#include <memory>

namespace torvel::shell {

// One running program per user. The first start holds a lock file (QLockFile, which also clears
// the lock of a crashed run) and listens on a local socket; a later start finds the lock taken,
// asks the first one over the socket to bring its window to the front, and ends. Without it a
// second start's orphan cleanup would kill the first one's core.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `key` names the lock and the socket; the default is per user.
    explicit SingleInstance(QString key = defaultKey(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first one (and now serves activation requests).
    bool acquire();
    // Asks the running instance to show its window; true when it answered.
    bool activateRunning(int timeoutMs = 2000);

    static QString defaultKey();

signals:
    void activationRequested();

private:
    bool takeOverOwnNumber();

    QString _key;
    std::unique_ptr<QLockFile> _lock;
    QLocalServer _server;
};

} // namespace torvel::shell
