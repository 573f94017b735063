#pragma once

#include "controls/torvel_dialogs.h"
#include "features/account/account_list_model.h"

#include <QDateTime>

#include <functional>

namespace torvel {

// The devices screen: where the account is signed in, this machine marked, and the remote
// sign-out of the others.
class DevicesModel : public torvel::AccountListModel {  // qualified: the QML type registrar matches base classes by full name
    Q_OBJECT
    QML_ELEMENT
    // This machine's device id, empty until known.
    Q_PROPERTY(QString ownId READ ownId NOTIFY changed)
    // The device being signed out, empty when none.
    Q_PROPERTY(QString revokingId READ revokingId NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)

public:
    using ConfirmHook = std::function<QCoro::Task<std::optional<bool>>(ConfirmOptions)>;
    using Clock = std::function<QDateTime()>;

    explicit DevicesModel(QObject *parent = nullptr);

    void setConfirmHook(ConfirmHook hook) { _confirm = std::move(hook); }
    void setClock(Clock clock) { _now = std::move(clock); }

    QString ownId() const { return _ownId; }
    QString revokingId() const { return _revokingId; }
    QString summary() const;

    // Revoked devices dropped; the rest latest `last_seen` first (compared as texts).
    static std::vector<Json> prepareDevices(std::vector<Json> devices);
    // {deviceId, title, subtitle, icon, own, canRevoke, revoking}
    QVariantMap deviceRow(const Json &device) const;

    // The list and this machine's id, both started at once.
    Q_INVOKABLE void open();
    // Marks `id` as this machine (screen previews).
    Q_INVOKABLE void previewOwnId(const QString &id);
    // The confirmation dialog opens over `context`.
    Q_INVOKABLE void revoke(const QString &deviceId, QObject *context);

    QCoro::Task<void> _loadSelfId();
    QCoro::Task<void> _revoke(Json device);

protected:
    QCoro::Task<std::vector<Json>> fetch(ApiClient *api) override;
    std::vector<Json> prepare(std::vector<Json> items) const override { return prepareDevices(std::move(items)); }
    QVariantMap row(const Json &item) const override { return deviceRow(item); }

private:
    ConfirmHook _confirm;
    Clock _now;
    QPointer<QObject> _context;
    QString _ownId;
    QString _revokingId;
};

} // namespace torvel
