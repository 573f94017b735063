#include "core/vpn/diagnostic_ticket.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <array>
#include <string_view>

namespace torvel {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::array<std::string_view, 4> kCredentialKeys{"uuid", "password", "private_key", "secret"};

bool isCredentialKey(std::string_view key)
{
    for (std::string_view k : kCredentialKeys) {
        if (k == key)
            return true;
    }
    return false;
}

void maskJson(Json &node)
{
    if (node.is_object()) {
        for (auto it = node.begin(); it != node.end(); ++it) {
            if (isCredentialKey(it.key()))
                it.value() = kCredentialMask;
            else
                maskJson(it.value());
        }
    } else if (node.is_array()) {
        for (Json &item : node)
            maskJson(item);
    }
}

QString maskByPattern(QString text)
{
    static const QRegularExpression pattern = credentialMemberPattern(
        {QStringLiteral("uuid"), QStringLiteral("password"), QStringLiteral("private_key"), QStringLiteral("secret")});
    return maskMembers(std::move(text), pattern);
}

} // namespace

QString maskCredentials(const QString &configText)
{
    const std::string utf8 = configText.toStdString();
    Json doc = Json::parse(utf8, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded())
        return maskByPattern(configText);
    maskJson(doc);
    return QString::fromStdString(doc.dump(2, ' ', false, Json::error_handler_t::replace));
}

DiagnosticTicket kernelFailureTicket(const QString &error, const QString &protocol,
                                     const std::optional<QString> &stepLog,
                                     const std::optional<QString> &configText)
{
    const QString none = QStringLiteral("(无)");
    DiagnosticTicket ticket;
    ticket.subject = QStringLiteral("[自动诊断] 内核启动失败");
    ticket.category = QStringLiteral("connect");
    ticket.body = QStringLiteral("错误：") + error + QStringLiteral("\n协议：") + protocol
        + QStringLiteral("\n--- 步骤日志 ---\n") + (stepLog ? *stepLog : none)
        + QStringLiteral("\n--- 配置 ---\n") + (configText ? maskCredentials(*configText) : none);
    return ticket;
}

} // namespace torvel
