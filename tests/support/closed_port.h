#pragma once

#include <QtGlobal>

namespace torvel::test {

// A loopback port nobody listens on: one the system just handed out and took back.
quint16 closedPort();

} // namespace torvel::test
