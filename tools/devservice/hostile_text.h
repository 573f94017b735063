#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

namespace torvel::devservice {

// --hostile-text: every text the service controls (node names and descriptions, plans and
// perks, promotions, ads, the announcement, orders, tickets, device names, the referral code,
// failure messages) carries markup and a picture whose address points back at the service's
// beacon. A client that draws any of them as rich text fetches /beacon/<key>.png; the service
// counts those requests (GET /__beacon).
class HostileText {
public:
    // Markup around `text` for the member `key`: the text stays readable in front of it.
    static std::string wrap(const std::string &text, const std::string &key, const std::string &baseUrl);

    // Rewrites, in place, every text member (at any depth) whose name is a display text, and
    // every text of a list held by such a member. `extraKeys` adds route-specific members.
    static void rewrite(nlohmann::ordered_json &value, const std::string &baseUrl,
                        std::initializer_list<const char *> extraKeys = {});

    void recordHit(const std::string &path);
    nlohmann::ordered_json hits() const;

private:
    mutable std::mutex _mutex;
    std::vector<std::string> _paths;
};

} // namespace torvel::devservice
