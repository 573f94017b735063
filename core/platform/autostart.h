#pragma once

#include <QString>

#include <QCoroTask>

#include <memory>

namespace torvel {

// Whether the program starts when the user logs in. The answer is always the system's own record,
// read afresh (an entry removed by hand reads as off); nothing of it is kept in the data folder.
class Autostart {
public:
    virtual ~Autostart() = default;

    virtual QCoro::Task<bool> enabled() = 0;
    // Writes or removes the record; answers whether that worked. Never throws.
    virtual QCoro::Task<bool> setEnabled(bool on) = 0;
};

// The argument the record starts the program with: it then starts in the tray without showing
// its window.
QString autostartArgument();

// The record of this system for the running program: a logon task on Windows, an XDG autostart
// entry elsewhere.
std::unique_ptr<Autostart> createPlatformAutostart();

} // namespace torvel
