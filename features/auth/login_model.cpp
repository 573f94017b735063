#include "features/auth/login_model.h"

#include "core/auth/auth_service.h"
#include "core/logging/log_categories.h"
#include "core/net/api_client.h"
#include "core/net/error_wording.h"
#include "core/ui/follow.h"
#include "features/auth/invite_binding.h"
#include "services/screen_services.h"

#include <QDebug>
#include <QRegularExpression>
#include <QTimer>

namespace torvel {

LoginModel::LoginModel(QObject *parent)
    : QObject(parent)
{
    setSession(ScreenServices::instance()->session());
}

// Typing into a field that shows an error clears the errors of all three fields (the banner stays).
void LoginModel::setEmail(const QString &text)
{
    if (text == _email)
        return;
    _email = text;
    if (!_emailError.isEmpty())
        clearFieldErrors();
    emit changed();
}

void LoginModel::setPassword(const QString &text)
{
    if (text == _password)
        return;
    _password = text;
    if (!_passwordError.isEmpty())
        clearFieldErrors();
    emit changed();
}

void LoginModel::setConfirm(const QString &text)
{
    if (text == _confirm)
        return;
    _confirm = text;
    if (!_confirmError.isEmpty())
        clearFieldErrors();
    emit changed();
}

void LoginModel::setRemember(bool on)
{
    if (on == _remember)
        return;
    _remember = on;
    emit changed();
}

void LoginModel::setBusy(bool on)
{
    if (on == _busy)
        return;
    _busy = on;
    emit changed();
}

void LoginModel::setBannerError(const QString &text)
{
    if (text == _bannerError)
        return;
    _bannerError = text;
    emit changed();
}

void LoginModel::clearFieldErrors()
{
    _emailError.clear();
    _passwordError.clear();
    _confirmError.clear();
}

QString LoginModel::title() const
{
    return _registerMode ? QStringLiteral("创建账号") : QStringLiteral("欢迎回来");
}

QString LoginModel::subtitle() const
{
    return _registerMode ? QStringLiteral("填写邮箱和密码即可开始") : QStringLiteral("登录后即可连接节点");
}

QString LoginModel::passwordHint() const
{
    return _registerMode ? QStringLiteral("至少 8 位，含字母和数字") : QStringLiteral("请输入密码");
}

QString LoginModel::submitText() const
{
    return _registerMode ? QStringLiteral("注册并登录") : QStringLiteral("登录");
}

QString LoginModel::switchText() const
{
    return _registerMode ? QStringLiteral("已有账号？返回登录") : QStringLiteral("还没有账号？立即注册");
}

QString LoginModel::footerText() const
{
    return (_registerMode ? QStringLiteral("注册") : QStringLiteral("登录"))
        + QStringLiteral("即代表同意《用户协议》与《隐私政策》");
}

void LoginModel::toggleMode()
{
    if (_busy)
        return;
    _registerMode = !_registerMode;
    clearFieldErrors();
    _bannerError.clear();
    emit changed();
}

void LoginModel::togglePasswordHidden()
{
    _passwordHidden = !_passwordHidden;
    emit changed();
}

QString LoginModel::_validateEmail(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)"));
    const QString email = text.trimmed();
    if (email.isEmpty())
        return QStringLiteral("请输入邮箱");
    if (!pattern.match(email).hasMatch())
        return QStringLiteral("邮箱格式不正确，请检查 @ 后的域名");
    return {};
}

QString LoginModel::_validatePassword(const QString &text, bool registerMode)
{
    if (text.isEmpty())
        return QStringLiteral("请输入密码");
    if (!registerMode)
        return {};
    // QString::size() counts UTF-16 code units, which is the length rule the service applies too.
    if (text.size() < 8)
        return QStringLiteral("密码至少 8 位，且包含字母和数字");
    bool letter = false;
    bool digit = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        letter = letter || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
        digit = digit || (u >= u'0' && u <= u'9');
    }
    if (!letter || !digit)
        return QStringLiteral("密码需同时包含字母和数字");
    return {};
}

bool LoginModel::_validateAll()
{
    _emailError = _validateEmail(_email);
    _passwordError = _validatePassword(_password, _registerMode);
    _confirmError = (_registerMode && _confirm != _password) ? QStringLiteral("两次输入的密码不一致") : QString();
    _bannerError.clear();
    emit changed();
    return _emailError.isEmpty() && _passwordError.isEmpty() && _confirmError.isEmpty();
}

void LoginModel::setSession(SessionController *session)
{
    if (!follow(_session, session, _sessionConnection, this, &LoginModel::showSessionMessageLater))
        return;
    emit sessionChanged();
    _restoreRemembered();
    showSessionMessageLater();
}

// The reason of a forced sign-out reaches this screen as the session's message; it is shown
// once, unaltered, as long as nothing else occupies the banner.
void LoginModel::showSessionMessageLater()
{
    QTimer::singleShot(0, this, [this] {
        if (_session && !_session->messageText().isEmpty() && _bannerError.isEmpty())
            setBannerError(_session->messageText());
    });
}

void LoginModel::_restoreRemembered()
{
    if (_rememberedFetched || !_session || !_session->auth())
        return;
    _rememberedFetched = true;
    const QString remembered = _session->auth()->rememberedEmail();
    qCDebug(lcUi).noquote() << QStringLiteral("[remember] restore got: \"%1\"").arg(remembered);
    if (remembered.isEmpty())
        return;
    if (_email.isEmpty())
        _email = remembered;
    _remember = true;
    emit changed();
}

void LoginModel::submit()
{
    _submit().then([](bool) {});
}

QCoro::Task<bool> LoginModel::_submit()
{
    if (_busy)
        co_return false;
    if (!_validateAll())
        co_return false;
    const QPointer<SessionController> session = _session;
    if (!session)
        co_return false;

    setBusy(true);
    setBannerError({});

    // Everything the rest needs is copied now: the screen may be replaced while the request runs.
    const QPointer<LoginModel> self(this);
    const bool registering = _registerMode;
    const bool remember = _remember;
    const QString email = _email.trimmed();
    const QString password = _password;

    const bool ok = registering ? co_await session->registerAccount(email, password)
                                : co_await session->login(email, password);
    if (self)
        self->setBusy(false);
    if (!session)
        co_return false;

    if (!ok) {
        if (self) {
            const QString message = session->messageText();
            self->setBannerError(userMessage(message.isEmpty() ? QStringLiteral("登录失败，请稍后重试") : message));
        }
        co_return false;
    }

    if (AuthService *auth = session->auth()) {
        if (remember && !email.isEmpty())
            auth->saveRememberedEmail(email);
        else
            auth->clearRememberedEmail();
    }
    if (self)
        emit self->completed();
    if (registering)
        co_await _askInviteCode(session);
    co_return true;
}

QCoro::Task<void> LoginModel::_askInviteCode(QPointer<SessionController> session)
{
    co_await askAndBindInviteCode(session);
}

} // namespace torvel
