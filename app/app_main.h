#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>

#include <QCoroTask>

#include <chrono>

class QQmlEngine;

namespace torvel {
class ApiClient;
class ConfigRepository;
class RootState;
}
class QQuickItem;
class QQuickWindow;

namespace torvel {

// What the application module's entry function leaves behind: the root screen inside the host's
// window and the services behind it. Lives until the program ends.
class TorvelApplication : public QObject {
    Q_OBJECT
public:
    explicit TorvelApplication(QObject *parent = nullptr);
    ~TorvelApplication() override;

    QQuickItem *rootItem() const { return _root; }
    RootState *rootState() const { return _state; }

    // Called by the host before the process ends on the user's request: takes a running tunnel
    // down (stops the core and its routes), waiting at most `limit`.
    QCoro::Task<void> shutdown(std::chrono::milliseconds limit);

private:
    friend TorvelApplication *startTorvelApp(QQmlEngine &, QQuickWindow &, QStringList);
    QPointer<QQuickItem> _root;
    ApiClient *_api = nullptr;
    ConfigRepository *_repo = nullptr;
    RootState *_state = nullptr;
};

// Lets `engine` resolve `import Torvel` from the module compiled into this program (Qt 6.4 does
// not search the resource prefix on its own).
void prepareQmlEngine(QQmlEngine &engine);

// The application module's entry: installs the theme, builds the services and shows the root
// screen `TorvelApp` inside `window`. `arguments` (the host's command line) are not read.
// Answers nullptr when the root screen cannot be created.
TorvelApplication *startTorvelApp(QQmlEngine &engine, QQuickWindow &window, QStringList arguments);

} // namespace torvel
