#pragma once

#include <QString>

namespace torvel::test {

// Kills every process running the core file `corePath` (what a failed check left behind) and
// answers whether none is left within `timeoutMs`.
bool killCoresLeft(const QString &corePath, int timeoutMs = 5000);

} // namespace torvel::test
