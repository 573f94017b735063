#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace torvel::test {

// Collects every warning, critical and fatal message while it lives (QML errors arrive as
// warnings), so a test can fail on any of them. Nested guards are not supported.
class QmlWarningGuard {
public:
    QmlWarningGuard();
    ~QmlWarningGuard();
    QmlWarningGuard(const QmlWarningGuard &) = delete;
    QmlWarningGuard &operator=(const QmlWarningGuard &) = delete;

    QStringList messages() const;
    void clear();
    // Messages containing `fragment` are expected and not collected.
    void ignore(const QString &fragment);
};

} // namespace torvel::test
