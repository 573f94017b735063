#pragma once

#include "core/session/session_controller.h"

#include <QPointer>

#include <QCoroTask>

namespace torvel {

// Asks for a friend's invitation code and binds it to the signed-in account: the code prompt,
// then "绑定成功" or "绑定失败" with the reason. Offered right after a registration and, for
// whoever skipped it there, later on the invite page. True when a code was bound.
QCoro::Task<bool> askAndBindInviteCode(QPointer<SessionController> session);

} // namespace torvel
