#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace torvel {

// The lookup scope every screen reaches the long-lived services through (`AppServices.<name>` in
// QML). The composition root fills it once at start; it also says which top-level page shows.
class AppServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Page page READ page NOTIFY changed)

public:
    enum Page {
        Progress,   // the stored sign-in is still being read
        Main,       // signed in: MainShell
        Login,      // signed out: title bar over LoginPage
    };
    Q_ENUM(Page)

    static AppServices *instance();
    static AppServices *create(QQmlEngine *, QJSEngine *);

    Page page() const;

signals:
    void changed();

private:
    // Private: Qt 6.4 would construct a default-constructible singleton itself, one per
    // engine, instead of calling create().
    explicit AppServices(QObject *parent = nullptr);
};

} // namespace torvel
