#pragma once

#include <QString>
#include <QStringList>

namespace torvel::runner {

// A command for the running program, from the command line: "status", "connect" (with an
// optional node code), "disconnect", "mode" (with smart, global or direct) or "quit".
struct RemoteCommand {
    QString verb;
    QString argument;
};

// What the command line asks for.
struct CommandLineRequest {
    enum class Kind { Start, Help, Remote, Invalid };
    Kind kind = Kind::Start;
    RemoteCommand command;  // for Remote
    QString error;          // for Invalid: the worded reason
    bool inTray = false;    // for Start: the log-in start, into the tray without the window
};

// Reads the host's arguments (without the program name). Arguments that are no command start the
// program; among them "--autostart" (what the log-in start passes) starts it in the tray.
CommandLineRequest parseCommandLine(const QStringList &arguments);

// The text of `TorvelVPN --help`.
QString commandLineHelp();

} // namespace torvel::runner
