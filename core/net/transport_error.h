#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <exception>

namespace torvel {

// Base of the failures the product raises itself. text() is the failure's text form: the wording
// tables (userMessage, friendlyError, the tunnel and connect-sheet tables) classify failures by
// lower-case words in it, so each subclass keeps those words stable.
class Failure : public std::exception {
public:
    explicit Failure(QString text);

    const QString &text() const { return _text; }
    const char *what() const noexcept override { return _what.constData(); }

private:
    QString _text;
    QByteArray _what;
};

// A request that never produced an HTTP response. The text forms carry the probe words the
// wording tables look for ("handshake", "timeout", "failed host lookup", "connection refused",
// "connection reset", "connection closed", "network is unreachable", "formatexception",
// "httpexception"); they name no host so that a host name can never be read as one of those words.
class TransportError : public Failure {
public:
    enum class Kind {
        Tls,          // handshake or certificate failure
        Timeout,      // no answer within the time limit (also connection establishment)
        HostLookup,   // the name did not resolve
        Refused,      // nobody listens at the address
        Reset,        // the peer reset the connection
        Closed,       // the peer closed the connection before a full answer
        Unreachable,  // no route / network down
        Format,       // the answer could not be parsed (malformed JSON, invalid UTF-8)
        TooLarge,     // the answer (or a picture) was longer than the client reads; abandoned
        Protocol,     // the HTTP exchange itself was malformed
    };

    TransportError(Kind kind, QString detail = {}, QUrl url = {});

    Kind kind() const { return _kind; }
    // The address that failed; for logs only, never part of the text form.
    const QUrl &url() const { return _url; }

    static QString textFor(Kind kind, const QString &detail);

private:
    Kind _kind;
    QUrl _url;
};

// An internal state failure (a deadline, a failed check): text form "Bad state: " + message.
class StateError : public Failure {
public:
    explicit StateError(QString message);
    const QString &message() const { return _message; }

private:
    QString _message;
};

// A service answer whose members have the wrong type (a required member missing, an array where
// an object belongs). Text form "TypeError: " + message.
class TypeFailure : public Failure {
public:
    explicit TypeFailure(QString message);
};

} // namespace torvel
