#pragma once

// A signed-in session against the HTTP fixture server, for the account screens' models:
// stored tokens are restored and GET /v1/me answers `me`.
#include "core/auth/auth_service.h"
#include "core/auth/auth_store.h"
#include "core/net/api_client.h"
#include "core/session/session_controller.h"

#include "support/coro_wait.h"
#include "support/http_fixture_server.h"

#include <QTemporaryDir>

#include <memory>

namespace torvel::test {

struct SessionFixture {
    QTemporaryDir dir;
    HttpFixtureServer server;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<SessionController> session;

    SessionFixture()
    {
        api = std::make_unique<ApiClient>(server.baseUrl());
        auth = std::make_unique<AuthService>(api.get(), AuthStore(dir.filePath(QStringLiteral("auth.json"))));
        auth->setHostNameSource([] { return QStringLiteral("this-machine-0001"); });
        session = std::make_unique<SessionController>(auth.get());
        session->setProfileRetryDelay(std::chrono::milliseconds(1));
        server.on("POST", QStringLiteral("/v1/devices/self"), FixtureResponse::envelope(Json::object()));
    }

    // Signs in from stored tokens; `me` of null leaves the profile absent (the request fails).
    void signIn(const Json &me, const QString &email = QStringLiteral("user@torvel.test"))
    {
        auth->store().save({QStringLiteral("access"), QStringLiteral("refresh"), email});
        if (me.is_null())
            server.on("GET", QStringLiteral("/v1/me"), FixtureResponse::json(Json{{"code", 50001}, {"message", "服务暂不可用"}}, 503));
        else
            server.on("GET", QStringLiteral("/v1/me"), FixtureResponse::envelope(me));
        await(session->bootstrap());
    }
};

} // namespace torvel::test
