#pragma once

#include <QString>
#include <QStringList>

namespace torvel::shell {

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
};

// Reads the host's arguments (without the program name). Arguments that are no command (the
// tray start flags, for instance) start the program as before.
CommandLineRequest parseCommandLine(const QStringList &arguments);

// The text of `TorvelVPN --help`.
QString commandLineHelp();

} // namespace torvel::shell
