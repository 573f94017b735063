#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace torvel::devservice {

class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value bound to a statement parameter. Every statement is prepared with placeholders;
// nothing from a request is ever spliced into SQL text.
using DbValue = std::variant<std::nullptr_t, std::int64_t, std::string>;

class Row {
public:
    explicit Row(sqlite3_stmt *stmt) : _stmt(stmt) { }
    std::int64_t integer(int col) const { return sqlite3_column_int64(_stmt, col); }
    std::string text(int col) const;
    bool isNull(int col) const { return sqlite3_column_type(_stmt, col) == SQLITE_NULL; }

private:
    sqlite3_stmt *_stmt;
};

class Db {
public:
    explicit Db(const std::string &path);
    ~Db();
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    void script(const std::string &sql); // fixed DDL only

    // Runs a statement; returns the number of changed rows.
    int exec(const std::string &sql, const std::vector<DbValue> &args = {});
    void query(const std::string &sql, const std::vector<DbValue> &args, const std::function<void(const Row &)> &each);
    std::optional<std::int64_t> queryInt(const std::string &sql, const std::vector<DbValue> &args = {});
    std::optional<std::string> queryText(const std::string &sql, const std::vector<DbValue> &args = {});
    std::int64_t lastInsertId() const { return sqlite3_last_insert_rowid(_db); }

    // All-or-nothing block: commits when fn returns, rolls back when it throws.
    template <typename Fn>
    auto transaction(Fn &&fn)
    {
        script("BEGIN IMMEDIATE");
        try {
            if constexpr (std::is_void_v<decltype(fn())>) {
                fn();
                script("COMMIT");
            } else {
                auto result = fn();
                script("COMMIT");
                return result;
            }
        } catch (...) {
            sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

private:
    sqlite3_stmt *prepare(const std::string &sql, const std::vector<DbValue> &args);

    sqlite3 *_db = nullptr;
};

} // namespace torvel::devservice
