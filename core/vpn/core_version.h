#pragma once

#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>

namespace torvel {

class ProcessRunner;

// What the core executable `exe` says about itself when run with "version": its first output
// line, at most 200 characters. None when there is no executable, it fails or takes longer than
// `timeout`.
QCoro::Task<std::optional<QString>> queryCoreVersion(ProcessRunner &runner, std::optional<QString> exe,
                                                     std::chrono::milliseconds timeout = std::chrono::seconds(5));

} // namespace torvel
