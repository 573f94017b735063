// TorvelVPN: the host program. Owns the window, the tray icon and the window channel; everything
// else lives in the application module started by startTorvelApp().
#include "runner/host_program.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TorvelPlugin)

int main(int argc, char *argv[])
{
    return torvel::runner::runHostProgram(argc, argv);
}
