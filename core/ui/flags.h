#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace torvel {

// Region codes that have a flag (node lists show them). UK is an alias of GB with its own image.
const QStringList &flagCodes();

// The emoji flag of a region code (trimmed, case-insensitive); the white flag for an empty or
// unknown code.
QString flagOf(const QString &code);

// "assets/flags/<CODE>.png" for a code of the flag table, otherwise the empty text.
QString flagAsset(const QString &code);

// QML access: `TorvelFlags.flagOf(code)`, `TorvelFlags.flagAsset(code)`,
// `TorvelFlags.flagUrl(code)` (the asset as a resource URL, empty when there is none).
class TorvelFlags : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString flagOf(const QString &code) const { return torvel::flagOf(code); }
    Q_INVOKABLE QString flagAsset(const QString &code) const { return torvel::flagAsset(code); }
    Q_INVOKABLE QString flagUrl(const QString &code) const;
};

} // namespace torvel
