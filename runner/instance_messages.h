#pragma once

#include "features/status/remote_control.h"
#include "runner/command_verbs.h"

#include <QByteArray>

#include <optional>

namespace torvel::runner {

// The messages on the single-instance channel: one JSON object per line, a request from a later
// start (a command, or "show" to bring the window up) and the running program's reply. A line
// longer than kMaxMessageBytes is refused: the other side may be anyone of the same user.
constexpr qsizetype kMaxMessageBytes = 16 * 1024;

QByteArray encodeRequest(const RemoteCommand &command);
std::optional<RemoteCommand> decodeRequest(const QByteArray &line);

QByteArray encodeReply(const RemoteReply &reply);
std::optional<RemoteReply> decodeReply(const QByteArray &line);

// Takes one whole line (without its '\n') off the front of `buffer`; nothing while the line is
// incomplete. Sets `overflow` when the buffer holds more than a message's worth without a line end.
std::optional<QByteArray> takeLine(QByteArray &buffer, bool &overflow);

} // namespace torvel::runner
