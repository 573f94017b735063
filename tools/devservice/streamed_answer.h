#pragma once

#include <httplib.h>

#include <cstdint>

namespace torvel::devservice {

// A well-formed answer of exactly `bytes` bytes: a success envelope whose data.nodes lists
// generated node objects. It is written in chunks as the client reads, so the service never
// holds more than one chunk; `declareLength` sends a Content-Length, otherwise the answer is
// chunked and the client learns its size only by reading it.
void streamNodeList(httplib::Response &res, std::int64_t bytes, bool declareLength);

} // namespace torvel::devservice
