#include "hostile_text.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace torvel::devservice {

namespace {

// The members the client shows as text, wherever they occur (API answers and the
// configuration document).
constexpr std::array<std::string_view, 17> kDisplayKeys {
    "name", "description", "title", "subtitle", "note", "badge", "perks", "unit", "plan_name",
    "channel", "subject", "body", "announcement", "ad_disclosure_label", "empty_nodes_title",
    "label", "reply",
};

bool isDisplayKey(const std::string &key, std::initializer_list<const char *> extra)
{
    if (std::find(kDisplayKeys.begin(), kDisplayKeys.end(), key) != kDisplayKeys.end())
        return true;
    return std::any_of(extra.begin(), extra.end(), [&key](const char *k) { return key == k; });
}

void rewriteTexts(nlohmann::ordered_json &value, const std::string &key, const std::string &baseUrl)
{
    if (value.is_string() && !value.get<std::string>().empty())
        value = HostileText::wrap(value.get<std::string>(), key, baseUrl);
    else if (value.is_array())
        for (auto &element : value)
            if (element.is_string())
                rewriteTexts(element, key, baseUrl);
}

} // namespace

std::string HostileText::wrap(const std::string &text, const std::string &key, const std::string &baseUrl)
{
    return text + "<b>!</b><img src=\"" + baseUrl + "/beacon/" + key + ".png\" width=\"8\" height=\"8\">";
}

void HostileText::rewrite(nlohmann::ordered_json &value, const std::string &baseUrl,
                          std::initializer_list<const char *> extraKeys)
{
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (isDisplayKey(it.key(), extraKeys) && (it->is_string() || it->is_array()))
                rewriteTexts(*it, it.key(), baseUrl);
            else
                rewrite(*it, baseUrl, extraKeys);
        }
    } else if (value.is_array()) {
        for (auto &element : value)
            rewrite(element, baseUrl, extraKeys);
    }
}

void HostileText::recordHit(const std::string &path)
{
    std::lock_guard lk(_mutex);
    _paths.push_back(path);
}

nlohmann::ordered_json HostileText::hits() const
{
    std::lock_guard lk(_mutex);
    return {{"count", _paths.size()}, {"paths", _paths}};
}

} // namespace torvel::devservice
