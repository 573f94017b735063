/*
 * For a log-in start tries the tray first, and falls back to the window when added() stays false.
 */
#include "runner/start_in_tray.h"

#include "runner/host_window.h"
#include "runner/tray_icon.h"

namespace torvel::runner {

void presentAtStart(HostWindow &window, TrayIcon &tray, bool inTray)
{
    if (inTray) {
        tray.add();
        if (tray.added())
            return;
    }
    window.show();
}

} // namespace torvel::runner
