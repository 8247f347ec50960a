#include "server/accounts.h"

#include "server/phone.h"
#include "server/secrets.h"

namespace pelumo::server {

namespace {

std::string code_hash(std::string_view phone, std::string_view code) {
    std::string keyed(phone);
    keyed += ':';
    keyed += code;
    return secret_hash("verification-code", keyed);
}

std::string token_hash(TokenKind kind, std::string_view token) {
    return secret_hash(kind == TokenKind::Gate ? "gate-token" : "logic-token", token);
}

}  // namespace

CodeResult Accounts::request_code(std::string_view phone) {
    if (!is_phone(phone)) {
        return {CodeOutcome::BadPhone, {}};
    }
    auto db = pool_.acquire();
    Transaction tx(*db);
    std::int64_t now = clock_();
    {
        auto last = db->prepare("SELECT sent_ms FROM codes WHERE phone = ?");
        last.bind(1, phone);
        if (last.step() && now - last.column_int(0) < kCodeResendMs) {
            return {CodeOutcome::TooSoon, {}};
        }
    }
    std::string code = random_code();
    db->prepare(
          "INSERT INTO codes (phone, code_hash, sent_ms, wrong_tries, used) VALUES (?, ?, ?, 0, 0) "
          "ON CONFLICT(phone) DO UPDATE SET code_hash = excluded.code_hash, "
          "sent_ms = excluded.sent_ms, wrong_tries = 0, used = 0")
        .bind(1, phone)
        .bind(2, code_hash(phone, code))
        .bind(3, now)
        .run();
    tx.commit();
    return {CodeOutcome::Sent, code};
}

SignInResult Accounts::sign_in_with_code(std::string_view phone, std::string_view code) {
    SignInResult result{SignInOutcome::NoCode, {}, {}, {}};
    if (!is_phone(phone)) {
        result.outcome = SignInOutcome::BadPhone;
        return result;
    }
    auto db = pool_.acquire();
    Transaction tx(*db);
    std::int64_t now = clock_();
    std::string stored;
    std::int64_t sent_ms = 0;
    std::int64_t wrong_tries = 0;
    {
        auto row = db->prepare(
            "SELECT code_hash, sent_ms, wrong_tries, used FROM codes "
            "WHERE phone = ?");
        row.bind(1, phone);
        if (!row.step() || row.column_int(3) != 0) {
            return result;
        }
        stored = row.column_text(0);
        sent_ms = row.column_int(1);
        wrong_tries = row.column_int(2);
    }
    if (now - sent_ms >= kCodeLifetimeMs) {
        result.outcome = SignInOutcome::Expired;
        return result;
    }
    if (wrong_tries >= kCodeMaxWrongTries) {
        result.outcome = SignInOutcome::TooManyTries;
        return result;
    }
    if (!same_secret(stored, code_hash(phone, code))) {
        db->prepare("UPDATE codes SET wrong_tries = wrong_tries + 1 WHERE phone = ?")
            .bind(1, phone)
            .run();
        tx.commit();
        result.outcome = SignInOutcome::Wrong;
        return result;
    }
    db->prepare("UPDATE codes SET used = 1 WHERE phone = ?").bind(1, phone).run();
    result.user = find_or_create_user(*db, phone, now);
    result.gate_token = issue_token(*db, TokenKind::Gate, result.user.uid, now);
    result.logic_token = issue_token(*db, TokenKind::Logic, result.user.uid, now);
    tx.commit();
    result.outcome = SignInOutcome::SignedIn;
    return result;
}

std::optional<User> Accounts::user_for_token(TokenKind kind, std::string_view token) {
    if (token.empty()) {
        return std::nullopt;
    }
    auto db = pool_.acquire();
    auto row = db->prepare(
        "SELECT users.uid, users.phone FROM tokens JOIN users ON users.uid = tokens.uid "
        "WHERE tokens.hash = ? AND tokens.kind = ?");
    row.bind(1, token_hash(kind, token)).bind(2, static_cast<std::int64_t>(kind));
    if (!row.step()) {
        return std::nullopt;
    }
    return User{row.column_int(0), row.column_text(1)};
}

User Accounts::find_or_create_user(Connection& db, std::string_view phone, std::int64_t now) {
    {
        auto row = db.prepare("SELECT uid FROM users WHERE phone = ?");
        row.bind(1, phone);
        if (row.step()) {
            return User{row.column_int(0), std::string(phone)};
        }
    }
    db.prepare("INSERT INTO users (phone, created_ms) VALUES (?, ?)")
        .bind(1, phone)
        .bind(2, now)
        .run();
    return User{db.last_insert_rowid(), std::string(phone)};
}

std::string Accounts::issue_token(Connection& db, TokenKind kind, std::int64_t uid,
                                  std::int64_t now) {
    std::string token = random_token();
    db.prepare("INSERT INTO tokens (hash, kind, uid, created_ms) VALUES (?, ?, ?, ?)")
        .bind(1, token_hash(kind, token))
        .bind(2, static_cast<std::int64_t>(kind))
        .bind(3, uid)
        .bind(4, now)
        .run();
    return token;
}

}  // namespace pelumo::server
