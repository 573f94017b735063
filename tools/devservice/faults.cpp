#include "faults.h"

#include <chrono>

namespace torvel::devservice {

std::optional<std::string> FaultTable::parse(const nlohmann::ordered_json &j, Fault &out)
{
    if (!j.is_object())
        return "body must be a JSON object";
    Fault f;
    auto text = [&](const char *key, std::string &dst) -> bool {
        if (!j.contains(key))
            return true;
        if (!j[key].is_string())
            return false;
        dst = j[key].get<std::string>();
        return true;
    };
    auto number = [&](const char *key, int &dst, int min, int max) -> bool {
        if (!j.contains(key))
            return true;
        if (!j[key].is_number_integer())
            return false;
        const auto v = j[key].get<long long>();
        if (v < min || v > max)
            return false;
        dst = static_cast<int>(v);
        return true;
    };
    if (!text("path", f.path) || f.path.empty() || f.path.front() != '/')
        return "path must be a text starting with /";
    if (!text("method", f.method))
        return "method must be a text";
    if (!number("count", f.count, 1, 1000000))
        return "count must be a positive integer";
    if (!number("status", f.status, 0, 599) || (f.status != 0 && f.status < 100))
        return "status must be an HTTP status";
    if (!text("body", f.body))
        return "body must be a text";
    if (!text("content_type", f.contentType))
        return "content_type must be a text";
    if (!number("delay_ms", f.delayMs, 0, 600000))
        return "delay_ms must be 0 to 600000";
    if (j.contains("drop")) {
        if (!j["drop"].is_boolean())
            return "drop must be a boolean";
        f.drop = j["drop"].get<bool>();
    }
    if (j.contains("stream_bytes")) {
        // Up to 1 GiB: larger than any answer a client should read, small enough to finish.
        if (!j["stream_bytes"].is_number_integer() || j["stream_bytes"].get<long long>() < 1024
            || j["stream_bytes"].get<long long>() > (1LL << 30))
            return "stream_bytes must be 1024 to 1073741824";
        f.streamBytes = j["stream_bytes"].get<long long>();
        if (f.status == 0)
            f.status = 200;
    }
    if (j.contains("declare_length")) {
        if (!j["declare_length"].is_boolean())
            return "declare_length must be a boolean";
        f.declareLength = j["declare_length"].get<bool>();
    }
    if (!f.drop && f.status == 0 && f.delayMs == 0)
        return "a fault needs status, delay_ms, stream_bytes or drop";
    for (auto &c : f.method)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    out = f;
    return std::nullopt;
}

void FaultTable::add(Fault f)
{
    std::lock_guard lk(_mutex);
    _faults.push_back(std::move(f));
}

void FaultTable::clear()
{
    std::lock_guard lk(_mutex);
    _faults.clear();
}

nlohmann::ordered_json FaultTable::list() const
{
    std::lock_guard lk(_mutex);
    auto arr = nlohmann::ordered_json::array();
    for (const auto &f : _faults)
        arr.push_back({{"path", f.path}, {"method", f.method}, {"count", f.count}, {"status", f.status},
                       {"delay_ms", f.delayMs}, {"drop", f.drop}, {"stream_bytes", f.streamBytes}});
    return arr;
}

std::optional<Fault> FaultTable::take(const std::string &method, const std::string &path)
{
    std::lock_guard lk(_mutex);
    for (auto it = _faults.begin(); it != _faults.end(); ++it) {
        if (it->path != path || (!it->method.empty() && it->method != method))
            continue;
        Fault f = *it;
        if (--it->count <= 0)
            _faults.erase(it);
        return f;
    }
    return std::nullopt;
}

bool FaultTable::sleep(int ms)
{
    std::unique_lock lk(_mutex);
    return !_cv.wait_for(lk, std::chrono::milliseconds(ms), [this] { return _stopping; });
}

void FaultTable::wakeAll()
{
    {
        std::lock_guard lk(_mutex);
        _stopping = true;
    }
    _cv.notify_all();
}

} // namespace torvel::devservice
