#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace torvel {

// The one way any failure is worded for the user. Screens never show raw exception text.

inline const QString kDefaultErrorFallback = QStringLiteral("操作失败，请稍后重试");

// The failure's text form: ApiException::toString(), Failure::text(), or what() of any other
// exception (read as UTF-8). An empty pointer gives the empty text.
QString errorText(const std::exception &error);
QString errorText(std::exception_ptr error);

// userMessage(error, fallback): the service's own message for an ApiException, the transport
// wording of _networkMessage, or the failure's own text cleaned up when it is readable Chinese;
// else the fallback. Never throws.
QString userMessage(const std::exception &error, const QString &fallback = kDefaultErrorFallback);
QString userMessage(std::exception_ptr error, const QString &fallback = kDefaultErrorFallback);
// A failure that is only a text (no type tests apply).
QString userMessage(const QString &text, const QString &fallback = kDefaultErrorFallback);

// The wording of transport failures, or none when the failure is not one.
std::optional<QString> _networkMessage(const std::exception &error);
std::optional<QString> _networkMessage(std::exception_ptr error);
std::optional<QString> _networkMessage(const QString &text);

// userMessage of a failure whose text form is exactly `text`, with the default fallback.
QString friendlyError(const QString &text);

} // namespace torvel
