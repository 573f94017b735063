#pragma once

#include <QString>

namespace torvel::test {

// What a browser does with the reference service's cashier page: loads it, finds the
// "确认支付" form and submits it. False with `failure` filled when any step does not match.
// Spins local event loops: tests only.
bool payOnCashierPage(const QString &payUrl, QString *failure);

} // namespace torvel::test
