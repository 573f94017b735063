#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

namespace torvel {

// The tokens of a sign-in and the address they were obtained with.
struct AuthTokens {
    QString access;
    QString refresh;
    std::optional<QString> email;

    bool operator==(const AuthTokens &) const = default;
};

// Writing or removing the credentials file failed. The text reads like a file-system failure
// with a Chinese explanation, so the user wording shows only the explanation.
class AuthStoreError : public std::runtime_error {
public:
    explicit AuthStoreError(const QString &message);
};

// The sign-in on disk: "auth.json" in the data folder, an object with the text members
// `access`, `refresh` and `email` (in that order; a file holding only `email` is what a sign-out
// leaves when the address is remembered). The file holds credentials, so it is replaced
// atomically and readable by its owner only.
class AuthStore {
public:
    // `filePath` empty: "auth.json" in the data folder, resolved on first use and kept.
    explicit AuthStore(QString filePath = {});

    QString filePath() const;

    // None when the file is missing, unreadable, malformed, or lacks either token.
    std::optional<AuthTokens> load() const;
    // Throws AuthStoreError when the file cannot be written.
    void save(const AuthTokens &tokens) const;
    // Drops the tokens and keeps a remembered address. Throws AuthStoreError on failure.
    void clear() const;

    // Empty when none.
    QString rememberedEmail() const;
    // Keeps any tokens in the file. Failures are ignored.
    void saveRememberedEmail(const QString &email) const;
    // Deletes the whole file, tokens included. Failures are ignored.
    void clearRememberedEmail() const;

private:
    mutable QString _path;
};

} // namespace torvel
