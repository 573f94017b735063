#include "controls/torvel_dialogs.h"
#include "controls/torvel_theme.h"
#include "core/net/api_client.h"
#include "core/auth/auth_service.h"
#include "core/session/session_controller.h"
#include "features/auth/login_model.h"
#include "support/coro_wait.h"
#include "support/http_fixture_server.h"
#include "support/screen_driver.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace torvel;
using torvel::test::FixtureResponse;
using torvel::test::HttpFixtureServer;
using torvel::test::await;
using torvel::test::clickInDialog;
using torvel::test::findItem;
using torvel::test::openedDialog;

namespace {

Json tokens()
{
    return Json{{"access_token", "acc-1"}, {"refresh_token", "ref-1"}};
}

Json profile()
{
    return Json{{"subscription", {{"plan_name", "月卡"}}}, {"usage", {{"quota_bytes", 100}, {"used_bytes", 1}}}};
}

// A real session against the fixture server, its credentials file in a temporary folder.
struct Rig {
    QTemporaryDir dir;
    HttpFixtureServer server;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<SessionController> session;

    Rig()
    {
        api = std::make_unique<ApiClient>(server.baseUrl());
        auth = std::make_unique<AuthService>(api.get(), AuthStore(authFile()));
        auth->setHostNameSource([] { return QStringLiteral("test-host"); });
        session = std::make_unique<SessionController>(auth.get());
        session->setProfileRetryDelay(std::chrono::milliseconds(10));
        server.on("GET", "/v1/me", FixtureResponse::envelope(profile()));
        server.on("POST", "/v1/devices/self", FixtureResponse::envelope(Json::object()));
    }
    QString authFile() const { return dir.filePath(QStringLiteral("auth.json")); }
};

} // namespace

class TestLoginModel : public QObject {
    Q_OBJECT

    std::unique_ptr<torvel::test::DialogHostWindow> _host;
    QQuickWindow *_window = nullptr;
    QQuickItem *_root = nullptr;

    // Fills a valid form; registration uses a password that passes the register rules.
    static void fill(LoginModel &m, const QString &email, bool registering)
    {
        if (registering != m.registerMode())
            m.toggleMode();
        m.setEmail(email);
        m.setPassword(QStringLiteral("abcd1234"));
        m.setConfirm(QStringLiteral("abcd1234"));
    }

private slots:
    void initTestCase()
    {
        buildTorvelTheme(true);
        _host = std::make_unique<torvel::test::DialogHostWindow>();
        QVERIFY(_host->open());
        _window = _host->window.get();
        _root = _host->root;
    }

    void cleanupTestCase() { _host.reset(); }

    void validateAll_data()
    {
        QTest::addColumn<bool>("registerMode");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("emailError");
        QTest::addColumn<QString>("passwordError");
        QTest::addColumn<QString>("confirmError");

        const QString none;
        QTest::newRow("blank fields together") << false << "" << "" << "" << "请输入邮箱" << "请输入密码" << none;
        QTest::newRow("blank e-mail of spaces") << false << "   " << "x" << "" << "请输入邮箱" << none << none;
        QTest::newRow("no dot after the @") << false << "user@localhost" << "x" << ""
                                             << "邮箱格式不正确，请检查 @ 后的域名" << none << none;
        QTest::newRow("two @") << false << "a@b@c.com" << "x" << "" << "邮箱格式不正确，请检查 @ 后的域名" << none << none;
        QTest::newRow("blank inside") << false << "a b@c.com" << "x" << "" << "邮箱格式不正确，请检查 @ 后的域名" << none << none;
        QTest::newRow("trimmed address accepted") << false << "  user@mail.test  " << "x" << "" << none << none << none;
        QTest::newRow("sign-in accepts any password") << false << "u@m.test" << "1" << "" << none << none << none;
        QTest::newRow("sign-in ignores the confirmation") << false << "u@m.test" << "abc" << "zzz" << none << none << none;
        QTest::newRow("register: 7 characters with letters and digits")
            << true << "u@m.test" << "abc1234" << "abc1234" << none << "密码至少 8 位，且包含字母和数字" << none;
        QTest::newRow("register: letters only") << true << "u@m.test" << "abcdefgh" << "abcdefgh" << none
                                                << "密码需同时包含字母和数字" << none;
        QTest::newRow("register: digits only") << true << "u@m.test" << "12345678" << "12345678" << none
                                               << "密码需同时包含字母和数字" << none;
        // Full-width letters and digits are not ASCII.
        QTest::newRow("register: full-width letters") << true << "u@m.test" << "ａｂｃｄ1234" << "ａｂｃｄ1234"
                                                      << none << "密码需同时包含字母和数字" << none;
        // Four characters outside the BMP are eight UTF-16 code units: long enough.
        QTest::newRow("register: length in UTF-16 units")
            << true << "u@m.test" << QString::fromUtf8("a1\U0001F600\U0001F600\U0001F600") << QString::fromUtf8("a1\U0001F600\U0001F600\U0001F600")
            << none << none << none;
        QTest::newRow("register: mismatched confirmation") << true << "u@m.test" << "abcd1234" << "abcd1235" << none
                                                           << none << "两次输入的密码不一致";
        QTest::newRow("register: password not trimmed") << true << "u@m.test" << " abcd123" << "abcd123" << none
                                                        << none << "两次输入的密码不一致";
        QTest::newRow("register: valid") << true << "u@m.test" << "abcd1234" << "abcd1234" << none << none << none;
    }

    void validateAll()
    {
        QFETCH(bool, registerMode);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QString, emailError);
        QFETCH(QString, passwordError);
        QFETCH(QString, confirmError);

        LoginModel m;
        if (registerMode)
            m.toggleMode();
        m.setEmail(email);
        m.setPassword(password);
        m.setConfirm(confirm);
        const bool valid = m._validateAll();
        QCOMPARE(m.emailError(), emailError);
        QCOMPARE(m.passwordError(), passwordError);
        QCOMPARE(m.confirmError(), confirmError);
        QCOMPARE(m.bannerError(), QString());
        QCOMPARE(valid, emailError.isEmpty() && passwordError.isEmpty() && confirmError.isEmpty());
    }

    void typingIntoAFieldInErrorClearsAllFieldErrors()
    {
        LoginModel m;
        m.toggleMode();
        m.setPassword("abc");
        m.setConfirm("xyz");
        QVERIFY(!m._validateAll());
        QVERIFY(!m.emailError().isEmpty());
        QVERIFY(!m.passwordError().isEmpty());
        QVERIFY(!m.confirmError().isEmpty());

        m.setConfirm("xyz1");
        QCOMPARE(m.emailError(), QString());
        QCOMPARE(m.passwordError(), QString());
        QCOMPARE(m.confirmError(), QString());
    }

    void typingIntoAFieldWithoutErrorKeepsTheOthers()
    {
        LoginModel m;
        m.setPassword("secret");
        QVERIFY(!m._validateAll());
        QCOMPARE(m.emailError(), QStringLiteral("请输入邮箱"));
        m.setPassword("secret2");
        QCOMPARE(m.emailError(), QStringLiteral("请输入邮箱"));
    }

    void modeSwitchFlipsTextsAndClearsErrors()
    {
        LoginModel m;
        QCOMPARE(m.title(), QStringLiteral("欢迎回来"));
        QCOMPARE(m.submitText(), QStringLiteral("登录"));
        QCOMPARE(m.footerText(), QStringLiteral("登录即代表同意《用户协议》与《隐私政策》"));
        m.setEmail("a@b.test");
        QVERIFY(!m._validateAll());
        m.toggleMode();
        QVERIFY(m.registerMode());
        QCOMPARE(m.passwordError(), QString());
        QCOMPARE(m.email(), QStringLiteral("a@b.test"));
        QCOMPARE(m.title(), QStringLiteral("创建账号"));
        QCOMPARE(m.subtitle(), QStringLiteral("填写邮箱和密码即可开始"));
        QCOMPARE(m.passwordHint(), QStringLiteral("至少 8 位，含字母和数字"));
        QCOMPARE(m.submitText(), QStringLiteral("注册并登录"));
        QCOMPARE(m.switchText(), QStringLiteral("已有账号？返回登录"));
        QCOMPARE(m.footerText(), QStringLiteral("注册即代表同意《用户协议》与《隐私政策》"));
    }

    void sharedPasswordVisibility()
    {
        LoginModel m;
        QVERIFY(m.passwordHidden());
        m.togglePasswordHidden();
        QVERIFY(!m.passwordHidden());
        QVERIFY(m.remember());
        m.toggleRemember();
        QVERIFY(!m.remember());
    }

    void successfulSignInSwitchesTheSessionAndRemembersTheAddress()
    {
        test::Watchdog watchdog;
        Rig rig;
        rig.server.on("POST", "/v1/auth/login", FixtureResponse::envelope(tokens()));
        await(rig.session->bootstrap());
        QVERIFY(rig.session->isLoggedOut());

        LoginModel m;
        m.setSession(rig.session.get());
        QSignalSpy completed(&m, &LoginModel::completed);
        fill(m, QStringLiteral("  user@mail.test "), false);
        QVERIFY(QMetaObject::invokeMethod(&m, "submit"));
        QVERIFY(m.busy());
        QTRY_VERIFY(!m.busy());
        QCOMPARE(completed.count(), 1);
        QVERIFY(rig.session->isLoggedIn());
        QCOMPARE(m.bannerError(), QString());
        // The address is sent trimmed and remembered beside the tokens.
        const auto sent = rig.server.requests();
        const auto login = std::find_if(sent.begin(), sent.end(), [](const auto &r) { return r.path == "/v1/auth/login"; });
        QVERIFY(login != sent.end());
        QCOMPARE(QString::fromStdString(login->json()["email"].get<std::string>()), QStringLiteral("user@mail.test"));
        QCOMPARE(rig.auth->rememberedEmail(), QStringLiteral("user@mail.test"));
        QVERIFY(rig.auth->store().load().has_value());
    }

    void signInWithoutRememberRemovesTheCredentialsFile()
    {
        test::Watchdog watchdog;
        Rig rig;
        rig.server.on("POST", "/v1/auth/login", FixtureResponse::envelope(tokens()));
        LoginModel m;
        m.setSession(rig.session.get());
        fill(m, QStringLiteral("user@mail.test"), false);
        m.toggleRemember();
        QVERIFY(await(m._submit()));
        QVERIFY(rig.session->isLoggedIn());
        QVERIFY(!QFile::exists(rig.authFile()));
    }

    void failuresAreWordedInTheBanner_data()
    {
        QTest::addColumn<int>("kind");  // 0 service message, 1 English service message, 2 refused connection
        QTest::addColumn<QString>("banner");
        QTest::newRow("service message") << 0 << QStringLiteral("邮箱或密码错误");
        QTest::newRow("English service message") << 1 << QStringLiteral("操作失败，请稍后重试");
        QTest::newRow("network failure") << 2 << QStringLiteral("无法连接服务器，请检查网络后重试");
    }

    void failuresAreWordedInTheBanner()
    {
        QFETCH(int, kind);
        QFETCH(QString, banner);
        test::Watchdog watchdog;
        Rig rig;
        if (kind == 0)
            rig.server.on("POST", "/v1/auth/login", FixtureResponse::json({{"code", 4001}, {"message", "邮箱或密码错误"}}, 401));
        else if (kind == 1)
            rig.server.on("POST", "/v1/auth/login", FixtureResponse::json({{"code", 4001}, {"message", "invalid credentials"}}, 400));
        else
            rig.api = std::make_unique<ApiClient>(QStringLiteral("http://127.0.0.1:1"));
        if (kind == 2) {
            rig.auth = std::make_unique<AuthService>(rig.api.get(), AuthStore(rig.authFile()));
            rig.auth->setHostNameSource([] { return QStringLiteral("test-host"); });
            rig.session = std::make_unique<SessionController>(rig.auth.get());
        }
        await(rig.session->bootstrap());
        LoginModel m;
        m.setSession(rig.session.get());
        QSignalSpy completed(&m, &LoginModel::completed);
        fill(m, QStringLiteral("user@mail.test"), false);
        QVERIFY(!await(m._submit()));
        QVERIFY(!m.busy());
        QCOMPARE(m.bannerError(), banner);
        QCOMPARE(completed.count(), 0);
        QVERIFY(rig.session->isLoggedOut());
        // The session's own message arriving later does not replace the worded banner.
        QTest::qWait(0);
        QCOMPARE(m.bannerError(), banner);
    }

    void invalidFormSendsNothing()
    {
        Rig rig;
        LoginModel m;
        m.setSession(rig.session.get());
        m.setEmail(QStringLiteral("user@localhost"));
        QVERIFY(!await(m._submit()));
        QCOMPARE(rig.server.requestCount("POST", "/v1/auth/login"), 0);
        QVERIFY(!m.busy());
    }

    void rememberedAddressIsRestoredOnceAndForcedSignOutReasonShown()
    {
        test::Watchdog watchdog;
        Rig rig;
        rig.auth->saveRememberedEmail(QStringLiteral("kept@mail.test"));
        LoginModel m;
        m.toggleRemember();
        m.setSession(rig.session.get());
        QCOMPARE(m.email(), QStringLiteral("kept@mail.test"));
        QVERIFY(m.remember());

        // The reason of a forced sign-out: a stored sign-in whose token the service refuses.
        QFile f(rig.authFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"access":"a","refresh":"r","email":"kept@mail.test"})");
        f.close();
        rig.server.on("GET", "/v1/me", FixtureResponse::json({{"code", 401}, {"message", "令牌已过期"}}, 401));
        rig.server.on("POST", "/v1/auth/refresh", FixtureResponse::json({{"code", 401}, {"message", "令牌无效"}}, 401));
        await(rig.session->bootstrap());
        QTRY_VERIFY(rig.session->isLoggedOut());
        QTRY_COMPARE(m.bannerError(), QStringLiteral("登录已失效，请重新登录"));
    }

    void registrationOffersTheInvitationCode_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("sent");  // empty: nothing is bound
        QTest::newRow("dismissed") << "qk12" << "dialogCancel" << "";
        QTest::newRow("confirmed empty") << "" << "dialogConfirm" << "";
        QTest::newRow("lower case is upper-cased") << "qk12ab" << "dialogConfirm" << "QK12AB";
    }

    void registrationOffersTheInvitationCode()
    {
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(QString, sent);
        test::Watchdog watchdog;
        Rig rig;
        rig.server.on("POST", "/v1/auth/register", FixtureResponse::envelope(Json::object()));
        rig.server.on("POST", "/v1/auth/login", FixtureResponse::envelope(tokens()));
        rig.server.on("POST", "/v1/referral/bind", FixtureResponse::envelope(Json::object()));
        await(rig.session->bootstrap());

        auto m = std::make_unique<LoginModel>();
        m->setSession(rig.session.get());
        fill(*m, QStringLiteral("new@mail.test"), true);
        bool finished = false;
        m->_submit().then([&finished](bool) { finished = true; });
        // The screen is replaced as soon as the session signs in; the prompt still follows.
        QTRY_VERIFY(rig.session->isLoggedIn());
        m.reset();

        QObject *dialog = openedDialog();
        QVERIFY(dialog);
        auto *content = dialog->property("contentItem").value<QQuickItem *>();
        QQuickItem *field = findItem(content, QStringLiteral("promptField"));
        QVERIFY(field);
        QTRY_VERIFY(field->hasActiveFocus());
        for (QChar ch : typed)
            QTest::keyClick(_window, ch.toLatin1());
        QVERIFY(clickInDialog(_window, dialog, button));

        if (sent.isEmpty()) {
            QTRY_VERIFY(finished);
            QVERIFY(!TorvelDialogs::instance()->current() || TorvelDialogs::instance()->current() == dialog);
            QCOMPARE(rig.server.requestCount("POST", "/v1/referral/bind"), 0);
            return;
        }
        QTRY_COMPARE(rig.server.requestCount("POST", "/v1/referral/bind"), 1);
        const auto requests = rig.server.requests();
        for (const auto &r : requests)
            if (r.path == "/v1/referral/bind")
                QCOMPARE(QString::fromStdString(r.json()["code"].get<std::string>()), sent);
        QObject *result = openedDialog(dialog);
        QVERIFY(result);
        QCOMPARE(result->property("title").toString(), QStringLiteral("绑定成功"));
        QCOMPARE(result->property("message").toString(), QStringLiteral("邀请码 %1 已生效").arg(sent));
        QVERIFY(clickInDialog(_window, result, QStringLiteral("dialogConfirm")));
        QTRY_VERIFY(finished);
    }

    void failedBindingIsReportedInADangerDialog()
    {
        test::Watchdog watchdog;
        Rig rig;
        rig.server.on("POST", "/v1/referral/bind", FixtureResponse::json({{"code", 4040}, {"message", "邀请码不存在"}}, 404));
        rig.server.on("POST", "/v1/auth/login", FixtureResponse::envelope(tokens()));
        await(rig.auth->login(QStringLiteral("a@b.test"), QStringLiteral("x")));
        bool finished = false;
        LoginModel::_askInviteCode(rig.session.get()).then([&finished] { finished = true; });
        QObject *dialog = openedDialog();
        QVERIFY(dialog);
        QTest::keyClick(_window, 'z');
        QVERIFY(clickInDialog(_window, dialog, QStringLiteral("dialogConfirm")));
        QObject *result = openedDialog(dialog);
        QVERIFY(result);
        QCOMPARE(result->property("title").toString(), QStringLiteral("绑定失败"));
        QCOMPARE(result->property("message").toString(), QStringLiteral("邀请码不存在"));
        QVERIFY(result->property("danger").toBool());
        QVERIFY(clickInDialog(_window, result, QStringLiteral("dialogCancel")));
        QTRY_VERIFY(finished);
    }
};

TORVEL_TEST_MAIN(TestLoginModel)
#include "tst_login_model.moc"
