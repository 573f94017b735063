#pragma once

#include "core/logging/secret_mask.h"

#include <QString>

#include <optional>

namespace torvel {

// The automatic report filed when the core fails right after it started.
struct DiagnosticTicket {
    QString subject;
    QString category;
    QString body;
};

// The configuration text with the value of every credential key replaced by kCredentialMask,
// at any depth. JSON text keeps its structure; text that is not valid JSON (a cut-off file) is
// masked key by key so that no credential slips through a parse failure.
QString maskCredentials(const QString &configText);

DiagnosticTicket kernelFailureTicket(const QString &error, const QString &protocol,
                                     const std::optional<QString> &stepLog,
                                     const std::optional<QString> &configText);

} // namespace torvel
