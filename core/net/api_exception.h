#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace torvel {

// A failure reported by the service: the HTTP status of the failed response (200 for a failure
// inside a 200 envelope), the envelope's code (-1 when there is none) and a message that is
// already user wording.
class ApiException : public std::exception {
public:
    ApiException(int status, int code, QString message);

    int status() const { return _status; }
    int code() const { return _code; }
    const QString &message() const { return _message; }

    // "ApiException(" + status + ", " + code + "): " + message
    QString toString() const;
    const char *what() const noexcept override { return _what.constData(); }

private:
    int _status;
    int _code;
    QString _message;
    QByteArray _what;
};

} // namespace torvel
