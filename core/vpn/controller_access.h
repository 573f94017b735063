#pragma once

#include <QString>

namespace torvel {

// Where the core's controller API listens and the bearer secret it asks for. Chosen afresh for
// every start of the core, so that no other program can guess the secret or squat the port.
struct ControllerAccess {
    QString address;   // "127.0.0.1:<port>"
    QString secret;

    // The overrides where they are set (tests, the demo), otherwise a free loopback port and a
    // fresh random secret. The address is empty when no loopback port could be had.
    static ControllerAccess choose(const QString &addressOverride, const QString &secretOverride);
    // 128 random bits from the system's source, as 32 hex digits.
    static QString freshSecret();
    // A loopback address whose port was free a moment ago; empty when none could be bound.
    static QString freeLoopbackAddress();
};

} // namespace torvel
