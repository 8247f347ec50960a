/*
 * Runs each storage operation on a connection borrowed from the pool for the length of the call.
 * Rules that depend on the row already there are written into single upsert statements, so two
 * callers cannot slip between a read and a write; use_code() needs several statements and puts
 * them in one transaction. Times are milliseconds handed in by the caller, as no method reads a
 * clock.
 */
#include "server/sqlite_storage.h"

namespace pelumo::server {

bool SqliteStorage::replace_code(std::string_view phone, std::string_view code_hash,
                                 std::int64_t now, std::int64_t resend_ms) {
    auto db = pool_.acquire();
    // One statement: the insert or the guarded update, so the rule holds without a transaction.
    auto stmt = db->prepare(
        "INSERT INTO codes (phone, code_hash, sent_ms, wrong_tries, used) VALUES (?, ?, ?, 0, 0) "
        "ON CONFLICT(phone) DO UPDATE SET code_hash = excluded.code_hash, "
        "sent_ms = excluded.sent_ms, wrong_tries = 0, used = 0 "
        "WHERE codes.sent_ms <= excluded.sent_ms - ? RETURNING 1");
    // With `resend_ms` 60000, a code sent at 100000 can be replaced from 160000 on. Before that
    // the WHERE fails and the old code, its tries and its used mark stay as they are.
    stmt.bind(1, phone).bind(2, code_hash).bind(3, now).bind(4, resend_ms);
    // RETURNING yields a row only when the insert or the update took place, so a row means the new
    // code was stored.
    bool stored = stmt.step();
    stmt.run();
    return stored;
}

// Reads the code, lets `judge` decide and carries out the verdict, all in one transaction. `judge`
// gets nullopt when the phone has no code. It runs while the connection is held, so it should only
// decide and not call back into storage.
std::optional<User> SqliteStorage::use_code(
    std::string_view phone, std::int64_t now,
    const std::function<CodeVerdict(const std::optional<StoredCode>&)>& judge,
    std::string_view gate_token_hash, std::string_view logic_token_hash) {
    auto db = pool_.acquire();
    Transaction tx(*db);
    std::optional<StoredCode> stored;
    {
        // The block ends the SELECT before the later statements and the commit run on the same
        // connection.
        auto row =
            db->prepare("SELECT code_hash, sent_ms, wrong_tries, used FROM codes WHERE phone = ?");
        row.bind(1, phone);
        if (row.step()) {
            stored = StoredCode{row.column_text(0), row.column_int(1), row.column_int(2),
                                row.column_int(3) != 0};
        }
    }
    switch (judge(stored)) {
        case CodeVerdict::Refuse:
            // Nothing has been written at this point, so there is nothing to commit.
            return std::nullopt;
        case CodeVerdict::WrongTry:
            db->prepare("UPDATE codes SET wrong_tries = wrong_tries + 1 WHERE phone = ?")
                .bind(1, phone)
                .run();
            // A failed sign-in still has to commit here, or the raised `wrong_tries` would be lost
            // and the next `judge` would see the old count.
            tx.commit();
            return std::nullopt;
        case CodeVerdict::Accept:
            break;
    }
    // Marking the code used shares the commit with the new tokens, so a code is not spent without
    // the tokens being stored.
    db->prepare("UPDATE codes SET used = 1 WHERE phone = ?").bind(1, phone).run();
    // A uid of 0 stands for a phone without a user; the first accepted code creates the user
    // below.
    User user{0, std::string(phone)};
    {
        auto row = db->prepare("SELECT uid FROM users WHERE phone = ?");
        row.bind(1, phone);
        if (row.step()) {
            user.uid = row.column_int(0);
        }
    }
    if (user.uid == 0) {
        db->prepare("INSERT INTO users (phone, created_ms) VALUES (?, ?)")
            .bind(1, phone)
            .bind(2, now)
            .run();
        // SQLite keeps this value per connection, so an insert on another connection cannot change
        // it.
        user.uid = db->last_insert_rowid();
    }
    // Kind 1 marks the gate token and kind 2 the logic token; user_for_token() must be asked with
    // the same numbers.
    for (auto [hash, kind] : {std::pair{gate_token_hash, 1}, std::pair{logic_token_hash, 2}}) {
        db->prepare("INSERT INTO tokens (hash, kind, uid, created_ms) VALUES (?, ?, ?, ?)")
            .bind(1, hash)
            .bind(2, kind)
            .bind(3, user.uid)
            .bind(4, now)
            .run();
    }
    tx.commit();
    return user;
}

std::optional<User> SqliteStorage::user_for_token(std::string_view token_hash, int kind) {
    auto db = pool_.acquire();
    // The kind is part of the match, so a gate token presented as a logic token finds no user.
    auto row = db->prepare(
        "SELECT users.uid, users.phone FROM tokens JOIN users ON users.uid = tokens.uid "
        "WHERE tokens.hash = ? AND tokens.kind = ?");
    row.bind(1, token_hash).bind(2, kind);
    if (!row.step()) {
        return std::nullopt;
    }
    return User{row.column_int(0), row.column_text(1)};
}

std::vector<StoredRecord> SqliteStorage::records(std::int64_t uid) {
    auto db = pool_.acquire();
    // No order is asked for, so callers must not rely on one; Records::list() looks the rows up by
    // class instead.
    auto rows = db->prepare(
        "SELECT class_id, study_status, study_count, chapters_json FROM class_records "
        "WHERE uid = ?");
    rows.bind(1, uid);
    std::vector<StoredRecord> out;
    while (rows.step()) {
        out.push_back({static_cast<int>(rows.column_int(0)), static_cast<int>(rows.column_int(1)),
                       static_cast<int>(rows.column_int(2)), rows.column_text(3)});
    }
    return out;
}

void SqliteStorage::put_record(std::int64_t uid, const StoredRecord& record, std::int64_t now) {
    auto db = pool_.acquire();
    // The last write wins: a lower status or count replaces a higher one, as nothing is compared
    // with the old row.
    db->prepare(
          "INSERT INTO class_records (uid, class_id, study_status, study_count, chapters_json, "
          "updated_ms) VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT(uid, class_id) DO UPDATE SET "
          "study_status = excluded.study_status, study_count = excluded.study_count, "
          "chapters_json = excluded.chapters_json, updated_ms = excluded.updated_ms")
        .bind(1, uid)
        .bind(2, record.class_id)
        .bind(3, record.study_status)
        .bind(4, record.study_count)
        .bind(5, record.chapters_json)
        .bind(6, now)
        .run();
}

// Counts hits in a fixed window that starts with its first hit. With `window_ms` 60000 and a start
// at 100000, a hit at 130000 returns 2; one at 160000 opens a new window and returns 1.
std::int64_t SqliteStorage::count_hit(std::string_view key, std::int64_t now,
                                      std::int64_t window_ms) {
    auto db = pool_.acquire();
    // Both CASE tests see the row as it was before the update, so the count and the window start
    // always restart together.
    auto stmt = db->prepare(
        "INSERT INTO rate_limits (key, window_start_ms, hits) VALUES (?1, ?2, 1) "
        "ON CONFLICT(key) DO UPDATE SET "
        "hits = CASE WHEN rate_limits.window_start_ms <= ?2 - ?3 THEN 1 "
        "ELSE rate_limits.hits + 1 END, "
        "window_start_ms = CASE WHEN rate_limits.window_start_ms <= ?2 - ?3 THEN ?2 "
        "ELSE rate_limits.window_start_ms END "
        "RETURNING hits");
    // The numbered parameters let `now` and `window_ms` be bound once though the statement uses
    // them several times.
    stmt.bind(1, key).bind(2, now).bind(3, window_ms);
    std::int64_t hits = stmt.step() ? stmt.column_int(0) : 1;
    stmt.run();
    return hits;
}

// `started_by` should lie at least one full window in the past, because deleting a running window
// sets its count back to nothing.
std::int64_t SqliteStorage::forget_counters(std::int64_t started_by) {
    auto db = pool_.acquire();
    db->prepare("DELETE FROM rate_limits WHERE window_start_ms <= ?").bind(1, started_by).run();
    // The number belongs to this connection's last statement, so it is read before the connection
    // goes back to the pool.
    return db->changes();
}

void SqliteStorage::put_dev_code(std::string_view phone, std::string_view code, std::int64_t now) {
    auto db = pool_.acquire();
    // One row per phone: a newer code overwrites the earlier one, and dev_code() returns just the
    // latest.
    db->prepare(
          "INSERT INTO dev_codes (phone, code, sent_ms) VALUES (?, ?, ?) ON CONFLICT(phone) DO "
          "UPDATE SET code = excluded.code, sent_ms = excluded.sent_ms")
        .bind(1, phone)
        .bind(2, code)
        .bind(3, now)
        .run();
}

std::optional<std::string> SqliteStorage::dev_code(std::string_view phone) {
    auto db = pool_.acquire();
    auto row = db->prepare("SELECT code FROM dev_codes WHERE phone = ?");
    row.bind(1, phone);
    if (!row.step()) {
        return std::nullopt;
    }
    return row.column_text(0);
}

bool SqliteStorage::ping() {
    try {
        // Borrowing the connection is inside the try as well, so a DbError from the pool also
        // counts as a failed ping. Other exceptions pass through to the caller.
        auto db = pool_.acquire();
        auto row = db->prepare("SELECT 1");
        return row.step();
    } catch (const DbError&) {
        return false;
    }
}

}  // namespace pelumo::server
