#pragma once

#include "core/config/json_fields.h"
#include "core/net/api_client.h"
#include "core/session/session_controller.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <optional>
#include <vector>

namespace torvel {

// The common state of the account screens that list what the service holds (orders, tickets,
// devices): loading, a worded error or the list. A fetch that returns after the screen has gone
// stores nothing.
class AccountListModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the base of the list screens' models")
    Q_PROPERTY(torvel::SessionController *session READ session WRITE setSession NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(bool empty READ isEmpty NOTIFY changed)
    // The rows as the screen shows them, in display order.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    explicit AccountListModel(QObject *parent = nullptr);

    SessionController *session() const { return _session; }
    void setSession(SessionController *session);

    bool loading() const { return _loading; }
    const std::optional<QString> &error() const { return _error; }
    QString errorText() const { return _error.value_or(QString()); }
    bool hasError() const { return _error.has_value(); }
    bool isEmpty() const { return _items.empty(); }
    int count() const { return int(_items.size()); }
    const std::vector<Json> &items() const { return _items; }
    QVariantList rows() const;

    // Starts _load and returns at once.
    Q_INVOKABLE void load();
    // Shows `items` (service objects) as if they had just been loaded: screen previews.
    Q_INVOKABLE void preview(const QVariantList &items);
    QCoro::Task<void> _load();

signals:
    void changed();
    // A short message for the screen's snack bar.
    void notice(const QString &text);

protected:
    ApiClient *api() const;
    // The list as the service answers it.
    virtual QCoro::Task<std::vector<Json>> fetch(ApiClient *api) = 0;
    // Filtering and ordering before the list is stored.
    virtual std::vector<Json> prepare(std::vector<Json> items) const { return items; }
    // One row for the screen: the screen's own row type (a QML value type).
    virtual QVariant row(const Json &item) const = 0;

private:
    QPointer<SessionController> _session;
    bool _loading = true;
    std::optional<QString> _error;
    std::vector<Json> _items;
};

} // namespace torvel
