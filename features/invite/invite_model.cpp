#include "features/invite/invite_model.h"

#include "core/config/config_repository.h"
#include "core/net/api_client.h"
#include "core/net/error_wording.h"
#include "core/session/session_controller.h"
#include "core/ui/follow.h"
#include "features/auth/invite_binding.h"
#include "features/plans/commerce_format.h"
#include "services/screen_services.h"

#include <QClipboard>
#include <QGuiApplication>

#include <stdexcept>

namespace torvel {

InviteModel::InviteModel(QObject *parent) : QObject(parent)
{
    _clipboard = [](const QString &text) {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    };
    setSession(ScreenServices::instance()->session());
    setConfig(ScreenServices::instance()->config());
}

void InviteModel::setSession(SessionController *session)
{
    if (_session == session)
        return;
    _session = session;
    emit changed();
}

void InviteModel::setConfig(ConfigRepository *config)
{
    if (follow(_config, config, _configConnection, this, &InviteModel::changed))
        emit changed();
}

ReferralConfig InviteModel::referral() const
{
    if (!_config)
        return {};
    try {
        return _config->config().referral();
    } catch (...) {
        return {};  // a malformed section reads as the defaults
    }
}

QString InviteModel::rewardLabel(qint64 rewardHours)
{
    if (rewardHours < 24 || rewardHours % 24 != 0)
        return QStringLiteral("%1 小时").arg(rewardHours);
    return QStringLiteral("%1 天").arg(rewardHours / 24);
}

QStringList InviteModel::rulesFor(const ReferralConfig &referral)
{
    const QString reward = rewardLabel(referral.rewardHours);
    QStringList rules{QStringLiteral("把邀请码发给好友"), QStringLiteral("好友在注册页填写邀请码"),
                      QStringLiteral("填写成功后，你和好友各得 ") + reward + QStringLiteral("会员")};
    if (referral.firstOrderRate > 0)
        rules << QStringLiteral("好友首次购买，你额外获得 %1% 现金返佣").arg(referral.firstOrderRate);
    if (referral.renewRate > 0)
        rules << QStringLiteral("好友续费，你继续获得 %1% 返佣").arg(referral.renewRate);
    rules << QStringLiteral("佣金满 %1 元可提现，每月 %2 号结算")
                 .arg(QString::number(double(referral.minWithdrawCents) / 100.0, 'f', 0))
                 .arg(referral.settleDay);
    return rules;
}

QString InviteModel::headline() const
{
    return QStringLiteral("邀请好友 · 双方各得 ") + rewardLabel(referral().rewardHours) + QStringLiteral("会员");
}

QString InviteModel::code() const
{
    return _summary ? commerce::textOf(*_summary, "code") : QString();
}

QString InviteModel::codeText() const
{
    const QString value = code();
    return value.isEmpty() ? QStringLiteral("——") : value;
}

QString InviteModel::invitedText() const
{
    return QStringLiteral("%1 人").arg(_summary ? commerce::intOf(*_summary, "count", 0) : 0);
}

QString InviteModel::commissionText() const
{
    const qint64 cents = _summary ? commerce::intOf(*_summary, "total_cents", 0) : 0;
    return QStringLiteral("¥") + QString::number(double(cents) / 100.0, 'f', 2);
}

QString InviteModel::errorLine() const
{
    return _error ? friendlyError(*_error) : QString();
}

bool InviteModel::canBindFriendCode() const
{
    if (!_summary || !_summary->is_object())
        return true;
    const auto bound = _summary->find("bound");
    return !(bound != _summary->end() && bound->is_boolean() && bound->get<bool>());
}

QString InviteModel::bindHint() const
{
    return QStringLiteral("注册时没有填写？现在补填，双方各得 ") + rewardLabel(referral().rewardHours) + QStringLiteral("会员");
}

void InviteModel::bindFriendCode()
{
    _bindFriendCode();
}

QCoro::Task<void> InviteModel::_bindFriendCode()
{
    if (_binding || !canBindFriendCode())
        co_return;
    QPointer<InviteModel> self(this);
    _binding = true;
    const bool bound = co_await askAndBindInviteCode(_session);
    if (!self)
        co_return;
    _binding = false;
    if (bound)
        co_await _load(true);
}

void InviteModel::preview(const QVariantMap &summary)
{
    _summary = commerce::jsonFromVariant(summary);
    _error.reset();
    _loading = false;
    emit changed();
}

void InviteModel::load()
{
    _load();
}

QCoro::Task<void> InviteModel::_load(bool quiet)
{
    QPointer<InviteModel> self(this);
    _loading = !quiet;
    _error.reset();
    emit changed();
    Json summary;
    std::exception_ptr failure;
    try {
        ApiClient *api = _session ? _session->api() : nullptr;
        if (!api)
            throw std::logic_error("Bad state: no session");
        summary = co_await api->get(QStringLiteral("/v1/referral"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        _error = userMessage(failure);
    else
        _summary = summary;
    _loading = false;
    emit changed();
}

bool InviteModel::copyCode()
{
    const QString value = code();
    if (value.isEmpty())
        return false;
    _clipboard(value);
    emit notice(QStringLiteral("邀请码已复制"));
    return true;
}

} // namespace torvel
