#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

#include "core/config/app_config.h"
#include "core/config/config_repository.h"

namespace torvel {

// The configuration a promotion control reads: either the repository (followed through its
// change signal, so the control rebuilds on every refresh) or one fixed document: an AppConfig
// value or the document as a map (scenes, tests).
class ConfigInput {
public:
    // `onChange` runs after every new document, including the one set here.
    void set(const QVariant &value, QObject *receiver, std::function<void()> onChange);
    AppConfig current() const;
    QVariant value() const { return _value; }
    // http, https, file and qrc picture addresses pass; anything else gives the empty text (the
    // control then draws its fallback instead of asking for something it cannot show).
    static QString imageSource(const QString &address);

private:
    QVariant _value;
    QPointer<ConfigRepository> _repository;
    AppConfig _fixed;
    QMetaObject::Connection _connection;
};

} // namespace torvel
