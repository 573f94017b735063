#pragma once

#include <QByteArray>

#include <nlohmann/json.hpp>

// QCOMPARE prints a JSON value that differs as its text. Found by argument-dependent lookup before
// QTest's generic toString(), whose probe for a QDebug operator would otherwise try json's
// conversions against every operator<< in scope (with MinGW one takes the incomplete Win32 MSG).
namespace nlohmann {

inline char *toString(const ordered_json &value)
{
    return qstrdup(value.dump().c_str());
}

} // namespace nlohmann
