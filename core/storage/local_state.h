#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

#include "core/storage/app_dirs.h"

namespace torvel {

// The small state files of the data folder. Readers treat any failure (missing, unreadable,
// corrupt or half-written file, a member of the wrong type) as nothing stored; writers replace the
// file atomically and swallow their failures. Nothing here throws. Each routine takes the folder
// as its last argument (default: appDataDir()) so tests can point it elsewhere.

// The node last connected to or selected (last_node.json: code, name, protocol in that order).
struct LastNode {
    QString code;      // never empty once loaded
    QString name;      // the code when the file has none
    QString protocol;  // "vless-reality", "hysteria2", "wireguard" or empty

    static std::optional<LastNode> load(const QString &dir = appDataDir());
    void save(const QString &dir = appDataDir()) const;

    friend bool operator==(const LastNode &, const LastNode &) = default;
};

// The last node list received from the service (nodes_cache.json: {at, nodes}).
namespace NodesCache {
std::optional<std::vector<nlohmann::ordered_json>> load(const QString &dir = appDataDir());
void save(const std::vector<nlohmann::ordered_json> &nodes, const QString &dir = appDataDir());
} // namespace NodesCache

// The one dismissed announcement (member dismissed_announcement of ui_state.json; other members
// of that file are kept).
namespace AnnouncementDismiss {
bool isDismissed(const QString &text, const QString &dir = appDataDir());
void dismiss(const QString &text, const QString &dir = appDataDir());
} // namespace AnnouncementDismiss

// The "自动重连" switch (member auto_reconnect of ui_state.json; other members are kept). On when
// nothing (or nothing readable) is stored.
namespace AutoReconnectSetting {
bool load(const QString &dir = appDataDir());
void save(bool on, const QString &dir = appDataDir());
} // namespace AutoReconnectSetting

// The "匿名诊断上报" switch (member diagnostic_reports of ui_state.json; other members are kept):
// whether a core failure right after start is reported to the service as a diagnostic ticket.
// On when nothing (or nothing readable) is stored.
namespace DiagnosticReportsSetting {
bool load(const QString &dir = appDataDir());
void save(bool on, const QString &dir = appDataDir());
} // namespace DiagnosticReportsSetting

// The "启动后自动连接" switch (member connect_on_start of ui_state.json; other members are kept).
// Off when nothing (or nothing readable) is stored.
namespace ConnectOnStartSetting {
bool load(const QString &dir = appDataDir());
void save(bool on, const QString &dir = appDataDir());
} // namespace ConnectOnStartSetting

} // namespace torvel
