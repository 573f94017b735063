#include "core/net/api_exception.h"

namespace torvel {

ApiException::ApiException(int status, int code, QString message)
    : _status(status), _code(code), _message(std::move(message)), _what(toString().toUtf8())
{
}

QString ApiException::toString() const
{
    return QStringLiteral("ApiException(%1, %2): %3").arg(_status).arg(_code).arg(_message);
}

} // namespace torvel
