#include "core/config/json_fields.h"

#include <QVariantList>
#include <QVariantMap>

#include <cmath>
#include <limits>

namespace torvel {

JsonFormatError::JsonFormatError(const QString &detail)
    : std::runtime_error(("FormatException: " + detail).toStdString())
{
}

namespace json {

namespace {

const Json *member(const Json &object, const char *key)
{
    if (!object.is_object())
        throw JsonFormatError(QStringLiteral("expected an object holding '%1'").arg(QLatin1String(key)));
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

[[noreturn]] void wrongType(const char *key, const char *expected)
{
    throw JsonFormatError(QStringLiteral("member '%1' is not %2").arg(QLatin1String(key), QLatin1String(expected)));
}

// The member `key` converted, or nullopt when absent or null; a member of another kind than
// `isKind` accepts is a format error naming what was `expected`.
template <typename Convert>
auto optMember(const Json &object, const char *key, bool (Json::*isKind)() const noexcept, const char *expected,
               Convert convert) -> std::optional<decltype(convert(object))>
{
    const Json *value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!((*value).*isKind)())
        wrongType(key, expected);
    return convert(*value);
}

} // namespace

QString toQString(const Json &textValue)
{
    return QString::fromStdString(textValue.get_ref<const std::string &>());
}

Json fromQString(const QString &text)
{
    return Json(text.toStdString());
}

std::optional<QString> optText(const Json &object, const char *key)
{
    return optMember(object, key, &Json::is_string, "a text", toQString);
}

std::optional<qint64> optInt(const Json &object, const char *key)
{
    return optMember(object, key, &Json::is_number, "a number", toInt);
}

std::optional<bool> optBool(const Json &object, const char *key)
{
    return optMember(object, key, &Json::is_boolean, "a bool", [](const Json &v) { return v.get<bool>(); });
}

std::optional<Json> optObject(const Json &object, const char *key)
{
    return optMember(object, key, &Json::is_object, "an object", [](const Json &v) { return v; });
}

qint64 toInt(const Json &number)
{
    if (number.is_number_unsigned()) {
        const auto v = number.get<std::uint64_t>();
        return v > std::uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(v);
    }
    if (number.is_number_integer())
        return number.get<std::int64_t>();
    const double d = std::trunc(number.get<double>());
    if (d >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (d <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return qint64(d);
}

QVariant toVariant(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::object: {
        QVariantMap map;
        for (auto it = value.begin(); it != value.end(); ++it)
            map.insert(QString::fromStdString(it.key()), toVariant(it.value()));
        return map;
    }
    case Json::value_t::array: {
        QVariantList list;
        list.reserve(qsizetype(value.size()));
        for (const Json &element : value)
            list.append(toVariant(element));
        return list;
    }
    case Json::value_t::string:
        return toQString(value);
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        return qint64(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return quint64(value.get<std::uint64_t>());
    case Json::value_t::number_float:
        return value.get<double>();
    default:
        return {};
    }
}

Json parse(const QByteArray &utf8)
{
    try {
        return Json::parse(utf8.constData(), utf8.constData() + utf8.size());
    } catch (const Json::exception &e) {
        throw JsonFormatError(QString::fromUtf8(e.what()));
    }
}

} // namespace json
} // namespace torvel
