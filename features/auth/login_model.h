#pragma once

#include "core/session/session_controller.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace torvel {

// State and rules of the sign-in / registration form. The page only lays out and binds.
class LoginModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvel::SessionController *session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
    Q_PROPERTY(QString confirm READ confirm WRITE setConfirm NOTIFY changed)
    Q_PROPERTY(bool registerMode READ registerMode NOTIFY changed)
    Q_PROPERTY(bool remember READ remember WRITE setRemember NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool passwordHidden READ passwordHidden NOTIFY changed)
    Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)
    Q_PROPERTY(QString confirmError READ confirmError NOTIFY changed)
    Q_PROPERTY(QString bannerError READ bannerError NOTIFY changed)
    // Texts that depend on the mode.
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString passwordHint READ passwordHint NOTIFY changed)
    Q_PROPERTY(QString submitText READ submitText NOTIFY changed)
    Q_PROPERTY(QString switchText READ switchText NOTIFY changed)
    Q_PROPERTY(QString footerText READ footerText NOTIFY changed)

public:
    explicit LoginModel(QObject *parent = nullptr);

    SessionController *session() const { return _session; }
    // The session obtained here is the one a running submission keeps using, even after the
    // screen has gone (the root replaces it as soon as the sign-in succeeds).
    void setSession(SessionController *session);

    QString email() const { return _email; }
    QString password() const { return _password; }
    QString confirm() const { return _confirm; }
    void setEmail(const QString &text);
    void setPassword(const QString &text);
    void setConfirm(const QString &text);

    bool registerMode() const { return _registerMode; }
    bool remember() const { return _remember; }
    void setRemember(bool on);
    bool busy() const { return _busy; }
    bool passwordHidden() const { return _passwordHidden; }

    QString emailError() const { return _emailError; }
    QString passwordError() const { return _passwordError; }
    QString confirmError() const { return _confirmError; }
    QString bannerError() const { return _bannerError; }

    QString title() const;
    QString subtitle() const;
    QString passwordHint() const;
    QString submitText() const;
    QString switchText() const;
    QString footerText() const;

    // Flips between sign-in and registration; inputs keep their text, all four errors go.
    Q_INVOKABLE void toggleMode();
    Q_INVOKABLE void toggleRemember() { setRemember(!_remember); }
    // One flag for both password inputs.
    Q_INVOKABLE void togglePasswordHidden();

    // Runs `_submit` (a tap on the main button, or Enter in a field).
    Q_INVOKABLE void submit();

    // Empty text means "no error".
    static QString _validateEmail(const QString &text);
    static QString _validatePassword(const QString &text, bool registerMode);
    // Stores the three field errors, clears the banner; true when the form may be sent.
    Q_INVOKABLE bool _validateAll();
    // Validate, sign in or register, word the outcome, remember the e-mail, offer the invitation
    // prompt after a registration. Answers whether the session accepted the user.
    QCoro::Task<bool> _submit();
    // Fills the e-mail input with the remembered address, once per screen.
    void _restoreRemembered();
    // The invitation-code prompt after a registration and the binding it leads to. Does not
    // touch the screen, which is normally gone by then.
    static QCoro::Task<void> _askInviteCode(QPointer<SessionController> session);

signals:
    void changed();
    void sessionChanged();
    // The completion callback: a sign-in or registration has succeeded.
    void completed();

protected:
    void setBusy(bool on);
    void setBannerError(const QString &text);

private:
    void clearFieldErrors();
    void showSessionMessageLater();

    QPointer<SessionController> _session;
    QMetaObject::Connection _sessionConnection;
    bool _rememberedFetched = false;

    QString _email;
    QString _password;
    QString _confirm;
    bool _registerMode = false;
    bool _remember = true;
    bool _busy = false;
    bool _passwordHidden = true;
    QString _emailError;
    QString _passwordError;
    QString _confirmError;
    QString _bannerError;
};

} // namespace torvel
