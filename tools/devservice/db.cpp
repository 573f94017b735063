#include "db.h"

#include <memory>

namespace torvel::devservice {

std::string Row::text(int col) const
{
    const auto *p = sqlite3_column_text(_stmt, col);
    return p ? std::string(reinterpret_cast<const char *>(p), static_cast<std::size_t>(sqlite3_column_bytes(_stmt, col)))
             : std::string();
}

Db::Db(const std::string &path)
{
    if (sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr)
        != SQLITE_OK) {
        const std::string msg = _db ? sqlite3_errmsg(_db) : "out of memory";
        sqlite3_close(_db);
        _db = nullptr;
        throw DbError("cannot open database " + path + ": " + msg);
    }
    sqlite3_busy_timeout(_db, 5000);
    script("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL;");
}

Db::~Db()
{
    sqlite3_close(_db);
}

void Db::script(const std::string &sql)
{
    char *err = nullptr;
    if (sqlite3_exec(_db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw DbError(msg);
    }
}

sqlite3_stmt *Db::prepare(const std::string &sql, const std::vector<DbValue> &args)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(_db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
        throw DbError(std::string("prepare failed: ") + sqlite3_errmsg(_db));
    for (std::size_t i = 0; i < args.size(); ++i) {
        const int idx = static_cast<int>(i + 1);
        int rc = SQLITE_OK;
        if (std::holds_alternative<std::nullptr_t>(args[i]))
            rc = sqlite3_bind_null(stmt, idx);
        else if (const auto *v = std::get_if<std::int64_t>(&args[i]))
            rc = sqlite3_bind_int64(stmt, idx, *v);
        else {
            const auto &s = std::get<std::string>(args[i]);
            rc = sqlite3_bind_text(stmt, idx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            throw DbError(std::string("bind failed: ") + sqlite3_errmsg(_db));
        }
    }
    return stmt;
}

int Db::exec(const std::string &sql, const std::vector<DbValue> &args)
{
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> stmt(prepare(sql, args), sqlite3_finalize);
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) { }
    if (rc != SQLITE_DONE)
        throw DbError(std::string("statement failed: ") + sqlite3_errmsg(_db));
    return sqlite3_changes(_db);
}

void Db::query(const std::string &sql, const std::vector<DbValue> &args, const std::function<void(const Row &)> &each)
{
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> stmt(prepare(sql, args), sqlite3_finalize);
    int rc;
    Row row(stmt.get());
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
        each(row);
    if (rc != SQLITE_DONE)
        throw DbError(std::string("query failed: ") + sqlite3_errmsg(_db));
}

std::optional<std::int64_t> Db::queryInt(const std::string &sql, const std::vector<DbValue> &args)
{
    std::optional<std::int64_t> out;
    query(sql, args, [&](const Row &r) {
        if (!out && !r.isNull(0))
            out = r.integer(0);
    });
    return out;
}

std::optional<std::string> Db::queryText(const std::string &sql, const std::vector<DbValue> &args)
{
    std::optional<std::string> out;
    query(sql, args, [&](const Row &r) {
        if (!out && !r.isNull(0))
            out = r.text(0);
    });
    return out;
}

} // namespace torvel::devservice
