#pragma once

#include "controls/torvel_dialogs.h"
#include "features/account/account_list_model.h"

#include <QDateTime>

#include <functional>

namespace torvel {

// One device as its row shows it.
struct DeviceRow {
    Q_GADGET
    QML_VALUE_TYPE(deviceRow)
    Q_PROPERTY(QString deviceId MEMBER deviceId)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString subtitle MEMBER subtitle)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(bool own MEMBER own)
    Q_PROPERTY(bool canRevoke MEMBER canRevoke)
    Q_PROPERTY(bool revoking MEMBER revoking)

public:
    QString deviceId;
    QString title;
    // Platform, when last seen and the short id.
    QString subtitle;
    QString icon;
    // This machine.
    bool own = false;
    bool canRevoke = false;
    // Being signed out now.
    bool revoking = false;
};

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
    DeviceRow deviceRow(const Json &device) const;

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
    QVariant row(const Json &item) const override { return QVariant::fromValue(deviceRow(item)); }

private:
    ConfirmHook _confirm;
    Clock _now;
    QPointer<QObject> _context;
    QString _ownId;
    QString _revokingId;
};

} // namespace torvel
