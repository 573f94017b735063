#include "services/connection_facts.h"

namespace torvel::home {

QString jsonText(const Json &node, const char *key)
{
    if (!node.is_object())
        return {};
    const auto it = node.find(key);
    if (it == node.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

const Json *findNode(const std::vector<Json> &nodes, const QString &code)
{
    for (const Json &n : nodes) {
        if (jsonText(n, "code") == code)
            return &n;
    }
    return nullptr;
}

} // namespace torvel::home
