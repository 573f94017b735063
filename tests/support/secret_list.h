#pragma once

#include "core/auth/auth_store.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

namespace torvel::test {

// The credentials a test has seen (password, tokens, node credentials, controller secret), to
// prove that a log, an output or a ticket holds none of them.
class SecretList {
public:
    // Texts shorter than six characters are not taken: they would match by chance.
    void add(const QString &secret, const QString &kind);
    void addTokens(const AuthTokens &tokens);
    // Every "uuid", "password", "private_key" and "secret" text in a core configuration document
    // (or any JSON text shaped like one).
    void addFromCoreDocument(const QString &document);

    bool hasKind(const QString &kind) const { return _kinds.contains(kind); }
    qsizetype size() const { return _entries.size(); }

    // Names the first secret `text` holds (its kind and first characters), or empty when none.
    QString foundIn(const QString &text) const;

private:
    QList<QPair<QString, QString>> _entries;  // secret, kind
    QSet<QString> _kinds;
};

} // namespace torvel::test
