#pragma once

#include "services/screen_services.h"

#include <QMetaEnum>
#include <QStringList>

namespace torvel::test {

// Records the pages the screens' navigator is asked to open, by lower-case route name
// ("plans", "devices", ...), for as long as it lives.
class RouteRecorder {
public:
    RouteRecorder()
    {
        _connection = QObject::connect(ScreenServices::instance()->navigator(), &Navigator::openRequested,
                                       [this](Navigator::Route route) {
                                           opened << QString::fromLatin1(
                                                         QMetaEnum::fromType<Navigator::Route>().valueToKey(route))
                                                         .toLower();
                                       });
    }
    ~RouteRecorder() { QObject::disconnect(_connection); }
    RouteRecorder(const RouteRecorder &) = delete;
    RouteRecorder &operator=(const RouteRecorder &) = delete;

    QStringList opened;

private:
    QMetaObject::Connection _connection;
};

} // namespace torvel::test
