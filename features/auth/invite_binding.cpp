#include "features/auth/invite_binding.h"

#include "controls/torvel_dialogs.h"
#include "core/net/api_client.h"

#include <optional>

namespace torvel {

QCoro::Task<bool> askAndBindInviteCode(QPointer<SessionController> session)
{
    if (!session)
        co_return false;
    // The session is no item: the dialogs open over whatever screen the window shows by then.
    const std::optional<QString> answer = co_await showTorvelPrompt(session.data());
    if (!answer || answer->isEmpty() || !session)
        co_return false;
    const QString code = answer->toUpper();
    const std::optional<QString> failure = co_await session->bindInvite(code);
    ConfirmOptions options;
    if (!failure)
        options = ConfirmOptions::notice(QStringLiteral("绑定成功"), QStringLiteral("邀请码 ") + code + QStringLiteral(" 已生效"),
                                         QStringLiteral("check_circle"));
    else
        options = ConfirmOptions::notice(QStringLiteral("绑定失败"), *failure, QStringLiteral("error"), true);
    if (!session)
        co_return !failure;
    co_await showTorvelConfirm(session.data(), options);
    co_return !failure;
}

} // namespace torvel
