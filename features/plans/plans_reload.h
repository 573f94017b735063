#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace torvel {

class ConfigRepository;

// "重试" of the plans' empty state: asks the service for the configuration document again (the
// plans come with it). While it runs the button spins; when the document still names no plans,
// a notice says so.
class PlansReload : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    explicit PlansReload(QObject *parent = nullptr);

    // The configuration repository of the program unless set otherwise (tests).
    void setRepository(ConfigRepository *repository) { _repository = repository; }
    bool busy() const { return _busy; }

    Q_INVOKABLE void reload();
    QCoro::Task<void> reloadAsync();

signals:
    void changed();
    void notice(const QString &text);

private:
    QPointer<ConfigRepository> _repository;
    bool _busy = false;
};

} // namespace torvel
