#pragma once

#include "core/config/app_config.h"
#include "core/config/config_repository.h"
#include "core/config/json_fields.h"
#include "core/net/api_client.h"
#include "core/session/session_controller.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace torvel {

// The invite screen: the user's invitation code, the friends invited, the commission earned and
// the programme's rules from the configuration's referral section.
class InviteModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvel::SessionController *session READ session WRITE setSession NOTIFY changed)
    Q_PROPERTY(torvel::ConfigRepository *config READ config WRITE setConfig NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
    Q_PROPERTY(QString code READ codeText NOTIFY changed)
    Q_PROPERTY(bool canCopy READ canCopy NOTIFY changed)
    Q_PROPERTY(QString invitedText READ invitedText NOTIFY changed)
    Q_PROPERTY(QString commissionText READ commissionText NOTIFY changed)
    Q_PROPERTY(QStringList rules READ rules NOTIFY changed)
    Q_PROPERTY(QString errorLine READ errorLine NOTIFY changed)
    Q_PROPERTY(bool canBindFriendCode READ canBindFriendCode NOTIFY changed)
    Q_PROPERTY(QString bindHint READ bindHint NOTIFY changed)

public:
    // Puts a text on the clipboard (tests replace it).
    using ClipboardHook = std::function<void(const QString &)>;

    explicit InviteModel(QObject *parent = nullptr);

    SessionController *session() const { return _session; }
    void setSession(SessionController *session);
    ConfigRepository *config() const { return _config; }
    void setConfig(ConfigRepository *config);
    void setClipboardHook(ClipboardHook hook) { _clipboard = std::move(hook); }

    // "2 小时" below a day or off whole days, otherwise "N 天".
    static QString rewardLabel(qint64 rewardHours);
    // The "如何邀请" lines for these terms.
    static QStringList rulesFor(const ReferralConfig &referral);

    bool loading() const { return _loading; }
    QString headline() const;
    QString code() const;
    QString codeText() const;
    bool canCopy() const { return !code().isEmpty(); }
    QString invitedText() const;
    QString commissionText() const;
    QStringList rules() const { return rulesFor(referral()); }
    QString errorLine() const;
    const std::optional<Json> &summary() const { return _summary; }
    // Whoever skipped the code at registration can still enter a friend's code here, until the
    // service reports one bound.
    bool canBindFriendCode() const;
    QString bindHint() const;

    Q_INVOKABLE void load();
    // Shows `summary` as if it had just been loaded (screen previews).
    Q_INVOKABLE void preview(const QVariantMap &summary);
    // `quiet`: refresh what is shown without the loading state (after a binding).
    QCoro::Task<void> _load(bool quiet = false);
    // The invitation-code prompt and the binding; the summary is reloaded after a success.
    Q_INVOKABLE void bindFriendCode();
    QCoro::Task<void> _bindFriendCode();
    // Copies a non-empty code and says so; false when there is nothing to copy.
    Q_INVOKABLE bool copyCode();

signals:
    void changed();
    void notice(const QString &text);

private:
    ReferralConfig referral() const;

    QPointer<SessionController> _session;
    QPointer<ConfigRepository> _config;
    QMetaObject::Connection _configConnection;
    ClipboardHook _clipboard;
    std::optional<Json> _summary;
    bool _loading = true;
    bool _binding = false;
    std::optional<QString> _error;
};

} // namespace torvel
