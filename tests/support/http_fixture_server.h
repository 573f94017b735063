#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <nlohmann/json.hpp>

#include "json_to_string.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace torvel::test {

using FixtureHeaders = QList<QPair<QByteArray, QByteArray>>;

// One scripted answer of the fixture server.
struct FixtureResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = QByteArrayLiteral("application/json");  // empty: no Content-Type header
    FixtureHeaders headers;                 // extra response headers
    std::chrono::milliseconds delay{0};     // wait before answering (cut short when the server stops)
    bool drop = false;                      // close the connection without any answer

    static FixtureResponse json(const nlohmann::ordered_json &body, int status = 200);
    // {"code":0,"message":"ok","data":data}
    static FixtureResponse envelope(const nlohmann::ordered_json &data);
    static FixtureResponse text(int status, QByteArray body, QByteArray contentType);
    static FixtureResponse dropped();
    FixtureResponse &after(std::chrono::milliseconds wait) { delay = wait; return *this; }
    FixtureResponse &withHeader(QByteArray name, QByteArray value)
    {
        headers.append({std::move(name), std::move(value)});
        return *this;
    }
};

// A request as the server received it.
struct RecordedRequest {
    QByteArray method;
    QString path;                          // decoded path, without the query
    QByteArray target;                     // request target exactly as sent (still encoded)
    QList<QPair<QString, QString>> query;  // decoded query items, in order
    FixtureHeaders headers;                // header lines in the order they arrived
    QByteArray body;

    QByteArray header(const QByteArray &name) const;  // case-insensitive; empty when absent
    bool hasHeader(const QByteArray &name) const;
    QList<QByteArray> headerNames() const;
    QString queryValue(const QString &name) const;
    nlohmann::ordered_json json() const;             // the body parsed (null when not JSON)
};

// A real HTTP/1.1 server on 127.0.0.1 (free port) running on its own thread, scripted per test.
// Answers are looked up by method and decoded path: one-shot answers queued with enqueue() are used
// first, in order; then the standing answer set with on(); then the request handler; else 404.
class HttpFixtureServer {
public:
    using Handler = std::function<std::optional<FixtureResponse>(const RecordedRequest &)>;

    HttpFixtureServer();
    ~HttpFixtureServer();
    HttpFixtureServer(const HttpFixtureServer &) = delete;
    HttpFixtureServer &operator=(const HttpFixtureServer &) = delete;

    int port() const;
    QString baseUrl() const;  // "http://127.0.0.1:<port>"

    void on(const QByteArray &method, const QString &path, FixtureResponse response);
    void enqueue(const QByteArray &method, const QString &path, FixtureResponse response);
    // Runs on a server thread: must not touch Qt objects of the test thread.
    void setHandler(Handler handler);

    QList<RecordedRequest> requests() const;
    int requestCount() const;
    int requestCount(const QByteArray &method, const QString &path) const;
    void clearRequests();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace torvel::test
