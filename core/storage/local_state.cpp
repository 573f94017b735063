#include "core/storage/local_state.h"

#include "core/storage/atomic_file.h"

#include <QDateTime>
#include <QDir>

namespace torvel {

using Json = nlohmann::ordered_json;

namespace {

QString filePath(const QString &dir, const char *name)
{
    return QDir(dir).filePath(QString::fromLatin1(name));
}

// A text member: absent or null gives none; any other non-text type is a failure of the read.
std::optional<QString> textMember(const Json &object, const char *name, bool &typeError)
{
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string()) {
        typeError = true;
        return std::nullopt;
    }
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

std::optional<LastNode> LastNode::load(const QString &dir)
{
    const auto json = readJsonFile(filePath(dir, "last_node.json"));
    if (!json || !json->is_object())
        return std::nullopt;
    bool typeError = false;
    const auto code = textMember(*json, "code", typeError);
    const auto name = textMember(*json, "name", typeError);
    const auto protocol = textMember(*json, "protocol", typeError);
    if (typeError || !code || code->isEmpty())
        return std::nullopt;
    return LastNode{*code, name.value_or(*code), protocol.value_or(QString())};
}

void LastNode::save(const QString &dir) const
{
    Json json = Json::object();
    json["code"] = code.toStdString();
    json["name"] = name.toStdString();
    json["protocol"] = protocol.toStdString();
    writeJsonFile(filePath(dir, "last_node.json"), json);
}

namespace NodesCache {

std::optional<std::vector<Json>> load(const QString &dir)
{
    const auto json = readJsonFile(filePath(dir, "nodes_cache.json"));
    if (!json || !json->is_object())
        return std::nullopt;
    const auto it = json->find("nodes");
    if (it == json->end() || !it->is_array())
        return std::nullopt;
    std::vector<Json> nodes;
    for (const Json &element : *it) {
        if (element.is_object())
            nodes.push_back(element);
    }
    return nodes;
}

void save(const std::vector<Json> &nodes, const QString &dir)
{
    Json json = Json::object();
    // Local time without zone designator; written for people reading the file, never read back.
    json["at"] = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
    json["nodes"] = Json(nodes);
    writeJsonFile(filePath(dir, "nodes_cache.json"), json);
}

} // namespace NodesCache

namespace {

std::optional<Json> uiState(const QString &dir)
{
    auto json = readJsonFile(filePath(dir, "ui_state.json"));
    if (!json || !json->is_object())
        return std::nullopt;
    return json;
}

// Sets one member of ui_state.json, keeping the others.
void setUiState(const char *member, Json value, const QString &dir)
{
    Json state = uiState(dir).value_or(Json::object());
    state[member] = std::move(value);
    writeJsonFile(filePath(dir, "ui_state.json"), state);
}

// A switch kept as a boolean member of ui_state.json; `fallback` when nothing readable is stored.
bool uiStateSwitch(const char *member, bool fallback, const QString &dir)
{
    if (const auto state = uiState(dir)) {
        const auto it = state->find(member);
        if (it != state->end() && it->is_boolean())
            return it->get<bool>();
    }
    return fallback;
}

} // namespace

namespace AnnouncementDismiss {

bool isDismissed(const QString &text, const QString &dir)
{
    QString stored;
    if (const auto state = uiState(dir)) {
        const auto it = state->find("dismissed_announcement");
        if (it != state->end() && it->is_string())
            stored = QString::fromStdString(it->get<std::string>());
    }
    return stored == text;
}

void dismiss(const QString &text, const QString &dir)
{
    setUiState("dismissed_announcement", text.toStdString(), dir);
}

} // namespace AnnouncementDismiss

namespace AutoReconnectSetting {

bool load(const QString &dir)
{
    return uiStateSwitch("auto_reconnect", true, dir);
}

void save(bool on, const QString &dir)
{
    setUiState("auto_reconnect", on, dir);
}

} // namespace AutoReconnectSetting

namespace DiagnosticReportsSetting {

bool load(const QString &dir)
{
    return uiStateSwitch("diagnostic_reports", true, dir);
}

void save(bool on, const QString &dir)
{
    setUiState("diagnostic_reports", on, dir);
}

} // namespace DiagnosticReportsSetting

namespace ConnectOnStartSetting {

bool load(const QString &dir)
{
    return uiStateSwitch("connect_on_start", false, dir);
}

void save(bool on, const QString &dir)
{
    setUiState("connect_on_start", on, dir);
}

} // namespace ConnectOnStartSetting

} // namespace torvel
