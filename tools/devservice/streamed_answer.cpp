/*
 * Builds a JSON node list of a requested byte size on demand and hands it to the HTTP library as a
 * pull-style body. Both transfer modes share one writer, which generates nodes only until the
 * requested piece is covered and carries any surplus over to the next pull.
 */
#include "streamed_answer.h"

#include <algorithm>
#include <memory>
#include <string>

namespace torvel::devservice {

namespace {

const std::string kHead = R"({"code":0,"message":"ok","data":{"nodes":[)";
const std::string kTail = R"(]}})";
constexpr std::size_t kChunk = 64 * 1024;

// Produces the answer front to back; the last node's description pads it to the exact size.
class NodeListWriter {
public:
    explicit NodeListWriter(std::int64_t bytes) : _left(bytes) {}

    // The next at most `max` bytes of the answer (empty at the end).
    std::string next(std::size_t max)
    {
        while (_pending.size() < max && !_done)
            produce();
        const std::size_t n = std::min(max, _pending.size());
        std::string out = _pending.substr(0, n);
        _pending.erase(0, n);
        return out;
    }

private:
    // All output passes through here so that _left stays the byte count still owed; the padding
    // depends on it.
    void emit(const std::string &s)
    {
        _pending += s;
        _left -= static_cast<std::int64_t>(s.size());
    }

    static std::string node(std::int64_t i, const std::string &description)
    {
        return R"({"code":"bulk-)" + std::to_string(i) + R"(","name":"节点 )" + std::to_string(i)
            + R"(","region":"HK","description":")" + description
            + R"(","protocols":["vless-reality"],"load":40,"host":"127.0.0.200","port":443})";
    }

    void produce()
    {
        if (_index == 0)
            emit(kHead);
        const std::string separator = _index == 0 ? "" : ",";
        const std::string regular = separator + node(_index, "香港 BGP · 低延迟");
        const auto room = _left - static_cast<std::int64_t>(kTail.size());
        // Requiring room for two nodes ensures the closing one still fits after this one. With
        // two-digit indexes regular is 164 bytes and bare 141: room 400 emits a regular node, then
        // the remaining 236 is under 328, so the last gets 95 padding bytes.
        if (room >= static_cast<std::int64_t>(2 * regular.size())) {
            emit(regular);
        } else {
            // The last node: its description takes up what is left.
            const std::string bare = separator + node(_index, "");
            // The clamp keeps a negative difference from becoming a huge unsigned length.
            emit(separator + node(_index, std::string(static_cast<std::size_t>(std::max<std::int64_t>(0, room - static_cast<std::int64_t>(bare.size()))), 'x')));
            emit(kTail);
            _done = true;
        }
        ++_index;
    }

    std::int64_t _left;
    std::int64_t _index = 0;
    bool _done = false;
    std::string _pending;
};

} // namespace

void streamNodeList(httplib::Response &res, std::int64_t bytes, bool declareLength)
{
    // Shared ownership keeps the writer alive after this function returns, and copies of the
    // callback continue from the same position. The offset is ignored, so pulls must run front to
    // back.
    auto writer = std::make_shared<NodeListWriter>(bytes);
    const char *type = "application/json; charset=utf-8";
    if (declareLength) {
        res.set_content_provider(static_cast<std::size_t>(bytes), type,
                                 [writer](std::size_t, std::size_t length, httplib::DataSink &sink) {
                                     const std::string chunk = writer->next(std::min(length, kChunk));
                                     // Running out of data here returns false, which aborts the
                                     // transfer.
                                     return !chunk.empty() && sink.write(chunk.data(), chunk.size());
                                 });
        return;
    }
    res.set_chunked_content_provider(type, [writer](std::size_t, httplib::DataSink &sink) {
        const std::string chunk = writer->next(kChunk);
        if (chunk.empty()) {
            // Without a declared length, this call is what marks the end of the body.
            sink.done();
            return true;
        }
        return sink.write(chunk.data(), chunk.size());
    });
}

} // namespace torvel::devservice
