/*
 * Chooses the storage from the text of `db` alone: the prefixes are case-sensitive, and whatever
 * lacks them, a mistyped URL included, is taken as a SQLite path.
 */
#include "server/storage.h"

#include "server/pg_storage.h"
#include "server/sqlite_storage.h"

namespace pelumo::server {

bool is_postgres_url(std::string_view db) {
    return db.starts_with("postgresql://") || db.starts_with("postgres://");
}

std::unique_ptr<Storage> open_storage(const std::string& db, std::size_t connections) {
    if (is_postgres_url(db)) {
        return std::make_unique<PgStorage>(db, connections);
    }
    return std::make_unique<SqliteStorage>(db, connections);
}

}  // namespace pelumo::server
