#pragma once

#include <functional>

namespace torvel {
class TorvelApplication;
}

namespace torvel::runner {

// The whole host program: window, tray icon, window channel, single instance and the application
// module, until the user quits from the tray. `started` runs once the application module is up
// (scenario tests drive the running program through it; the program itself passes nothing).
// Answers the process exit code.
int runHostProgram(int argc, char *argv[], std::function<void(TorvelApplication *)> started = {});

} // namespace torvel::runner
