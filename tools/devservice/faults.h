#pragma once

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace torvel::devservice {

// One scripted misbehaviour: the next `count` requests to `path` (and `method`, when given)
// wait `delayMs`, then either drop the connection, answer `status` with `body` (or with a
// streamed node list of `streamBytes`), or, with neither, carry on normally.
struct Fault {
    std::string path;
    std::string method;
    int count = 1;
    int status = 0;
    std::string body;
    std::string contentType = "text/html; charset=utf-8";
    int delayMs = 0;
    bool drop = false;
    std::int64_t streamBytes = 0;  // > 0: a streamed node list of this size (streamed_answer.h)
    bool declareLength = false;    // with streamBytes: send a Content-Length instead of chunks
};

class FaultTable {
public:
    // Parses an admin request; returns an error text on bad input.
    static std::optional<std::string> parse(const nlohmann::ordered_json &j, Fault &out);

    void add(Fault f);
    void clear();
    nlohmann::ordered_json list() const;
    std::optional<Fault> take(const std::string &method, const std::string &path);

    // Sleeps up to ms; returns early (false) when the service is stopping.
    bool sleep(int ms);
    void wakeAll();

private:
    mutable std::mutex _mutex;
    std::condition_variable _cv;
    bool _stopping = false;
    std::vector<Fault> _faults;
};

} // namespace torvel::devservice
