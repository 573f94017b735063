#pragma once

#include <QString>
#include <QVariant>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

// Typed reads of JSON members with the rules the service's documents follow: an absent or null
// member is "not there"; a member of another type is a format failure; numbers may carry a
// fraction, which is cut off towards zero where an integer is wanted.
namespace torvel {

using Json = nlohmann::ordered_json;

// A document that does not have the expected shape. The text starts with the type name
// "FormatException" so that the user wording classifies it as malformed server data.
class JsonFormatError : public std::runtime_error {
public:
    explicit JsonFormatError(const QString &detail);
};

namespace json {

QString toQString(const Json &textValue);
Json fromQString(const QString &text);

// The member `key` of `object` (which must be an object), or nullopt when absent or null.
// Throw JsonFormatError when the member has another type.
std::optional<QString> optText(const Json &object, const char *key);
std::optional<qint64> optInt(const Json &object, const char *key);
std::optional<bool> optBool(const Json &object, const char *key);
// Absent or null gives nullopt; an object is returned; anything else throws.
std::optional<Json> optObject(const Json &object, const char *key);

// A JSON number as an integer, cut towards zero and held within the 64-bit range.
qint64 toInt(const Json &number);

// JSON to QVariant (objects to QVariantMap, arrays to QVariantList) for QML bindings.
QVariant toVariant(const Json &value);

// Parse UTF-8 text; throws JsonFormatError on malformed JSON.
Json parse(const QByteArray &utf8);

} // namespace json
} // namespace torvel
