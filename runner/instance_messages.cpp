#include "runner/instance_messages.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace torvel::runner {

namespace {

QByteArray line(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<QJsonObject> object(const QByteArray &text)
{
    if (text.size() > kMaxMessageBytes)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

QByteArray encodeRequest(const RemoteCommand &command)
{
    return line({{QStringLiteral("verb"), command.verb}, {QStringLiteral("argument"), command.argument}});
}

std::optional<RemoteCommand> decodeRequest(const QByteArray &text)
{
    const std::optional<QJsonObject> o = object(text);
    if (!o || !o->value(QStringLiteral("verb")).isString())
        return std::nullopt;
    return RemoteCommand{o->value(QStringLiteral("verb")).toString(), o->value(QStringLiteral("argument")).toString()};
}

QByteArray encodeReply(const RemoteReply &reply)
{
    return line({{QStringLiteral("exitCode"), reply.exitCode},
                 {QStringLiteral("output"), reply.output},
                 {QStringLiteral("error"), reply.error}});
}

std::optional<RemoteReply> decodeReply(const QByteArray &text)
{
    const std::optional<QJsonObject> o = object(text);
    if (!o || !o->value(QStringLiteral("exitCode")).isDouble())
        return std::nullopt;
    return RemoteReply{o->value(QStringLiteral("exitCode")).toInt(), o->value(QStringLiteral("output")).toString(),
                       o->value(QStringLiteral("error")).toString()};
}

std::optional<QByteArray> takeLine(QByteArray &buffer, bool &overflow)
{
    const qsizetype end = buffer.indexOf('\n');
    overflow = (end < 0 ? buffer.size() : end) > kMaxMessageBytes;
    if (end < 0 || overflow)
        return std::nullopt;
    QByteArray out = buffer.left(end);
    buffer.remove(0, end + 1);
    return out;
}

} // namespace torvel::runner
