#pragma once

#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>

namespace torvel {

// TCP connects timed on worker threads of their own: the clock runs around the connect itself,
// so a busy UI thread (a page being built, a long layout) never adds its time to a figure.
namespace timed_tcp_connect {

// Connects running at the same time at most; further ones wait for a free worker.
inline constexpr int kWorkers = 32;

// Milliseconds one TCP connection to host:port took (a host-name lookup included), or none when
// it failed or took longer than `limit`. The connection is dropped as soon as it stands.
QCoro::Task<std::optional<int>> measure(QString host, int port, std::chrono::milliseconds limit);

// The same, blocking the calling thread; what each worker runs.
std::optional<int> measureHere(const QString &host, int port, std::chrono::milliseconds limit);

} // namespace timed_tcp_connect

} // namespace torvel
