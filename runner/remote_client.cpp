/*
 * Turns a parsed command line into printed text and an exit code. Help and usage errors are
 * settled locally; a remote command goes over a local socket to the running program as one
 * request, and one reply line is awaited. The calls block the thread, each with its own bound:
 * kConnectMs for connecting, the caller's deadline for the reply. Normal answers go to stdout and
 * reasons for failure to stderr.
 */
#include "runner/remote_client.h"

#include "core/vpn/tunnel_timings.h"
#include "runner/instance_messages.h"

#include <QDeadlineTimer>
#include <QLocalSocket>

#include <cstdio>

namespace torvel::runner {

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitNotRunning = 3;
constexpr int kConnectMs = 2000;

void printLine(std::FILE *stream, const QString &text)
{
    // Empty text prints nothing, not even a line end, so a reply with only output leaves stderr
    // untouched.
    if (text.isEmpty())
        return;
    std::fputs(text.toUtf8().constData(), stream);
    if (!text.endsWith(QLatin1Char('\n')))
        std::fputc('\n', stream);
    std::fflush(stream);
}

int fail(const QString &reason)
{
    printLine(stderr, reason);
    return kExitFailed;
}

// The program's reply; none when it hung up or the deadline passed (`hungUp` tells which).
std::optional<RemoteReply> readReply(QLocalSocket &socket, std::chrono::milliseconds deadline, bool &hungUp)
{
    QDeadlineTimer timer(deadline);
    QByteArray buffer;
    bool overflow = false;
    hungUp = false;
    while (!timer.hasExpired()) {
        // The time left can reach 0 after the loop's check, so the wait is at least 1 ms. A reply
        // may arrive in pieces; buffer keeps them until takeLine finds a line end.
        if (socket.waitForReadyRead(int(qMax<qint64>(1, timer.remainingTime())))) {
            buffer += socket.readAll();
            if (const std::optional<QByteArray> line = takeLine(buffer, overflow))
                return decodeReply(*line);
            if (overflow)
                return std::nullopt;
        } else if (socket.state() != QLocalSocket::ConnectedState) {
            hungUp = true;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

int sendToRunningProgram(const RemoteCommand &command, const QString &key, std::chrono::milliseconds deadline)
{
    QLocalSocket socket;
    socket.connectToServer(key);
    if (!socket.waitForConnected(kConnectMs)) {
        // For "status", not running is a valid answer and goes to stdout; for other verbs it is an
        // error. Both return 3.
        if (command.verb == QLatin1String("status"))
            printLine(stdout, QStringLiteral("未运行"));
        else
            printLine(stderr, QStringLiteral("TorvelVPN 未运行"));
        return kExitNotRunning;
    }
    socket.write(encodeRequest(command));
    socket.flush();
    bool hungUp = false;
    const std::optional<RemoteReply> reply = readReply(socket, deadline, hungUp);
    if (!reply) {
        // The program ends as it answers "quit"; an end without the answer is still the end asked for.
        if (hungUp && command.verb == QLatin1String("quit")) {
            printLine(stdout, QStringLiteral("已退出"));
            return 0;
        }
        return fail(hungUp ? QStringLiteral("TorvelVPN 没有回答就关闭了连接") : QStringLiteral("等待 TorvelVPN 回答超时"));
    }
    printLine(stdout, reply->output);
    printLine(stderr, reply->error);
    // The running program decides the result; its exit code is passed on unchanged.
    return reply->exitCode;
}

} // namespace

std::chrono::milliseconds remoteCommandDeadline()
{
    const TunnelTimings timings;
    // The minimum hold counts twice because a change of node passes through a disconnect and then
    // a connect; the last five seconds are slack.
    return timings.attemptDeadline + 2 * timings.minimumHold + timings.reconnectPause + std::chrono::seconds(5);
}

int runCommandLineRequest(const CommandLineRequest &request, const QString &instanceKey, std::chrono::milliseconds deadline)
{
    switch (request.kind) {
    case CommandLineRequest::Kind::Help:
        printLine(stdout, commandLineHelp());
        return 0;
    case CommandLineRequest::Kind::Invalid:
        return fail(request.error + QStringLiteral("（TorvelVPN --help 列出全部命令）"));
    case CommandLineRequest::Kind::Remote:
        return sendToRunningProgram(request.command, instanceKey, deadline);
    // A plain start carries no command to send, so it falls through to the failure below.
    case CommandLineRequest::Kind::Start:
        break;
    }
    return fail(QStringLiteral("没有要执行的命令"));
}

} // namespace torvel::runner
