#pragma once

namespace torvel::runner {

class HostWindow;
class TrayIcon;

// How the program first appears. Normally: its window, shown once its first frame exists, with
// the tray icon from then on. Started at log-in (`inTray`): only the tray icon, the window staying
// hidden until the tray or a second start asks for it. Where there is no tray to start into, the
// window shows all the same, so the program is never out of the user's reach.
void presentAtStart(HostWindow &window, TrayIcon &tray, bool inTray);

} // namespace torvel::runner
