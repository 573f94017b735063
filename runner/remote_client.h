#pragma once

#include "runner/command_verbs.h"

#include <chrono>

namespace torvel::runner {

// How long the command line waits for the running program's answer: a connect's whole attempt,
// a disconnect before it (a change of node) and the states each shows at least, with slack.
std::chrono::milliseconds remoteCommandDeadline();

// The command-line side: prints the help, a usage error (exit code 1), or sends the command to
// the running program and prints its answer. Exit codes: 0 done, 1 failed (the reason on
// stderr), 3 no running program ("--status" then prints "未运行").
int runCommandLineRequest(const CommandLineRequest &request, const QString &instanceKey,
                          std::chrono::milliseconds deadline = remoteCommandDeadline());

} // namespace torvel::runner
