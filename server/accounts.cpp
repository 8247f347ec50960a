/*
 * Issues verification codes and exchanges a correct one for a gateway token and a logic token,
 * handing storage hashes in place of the secrets. request_code must come first, as
 * sign_in_with_code compares against the hash it stored; user_for_token later hashes a presented
 * token the same way to find its user.
 */
#include "server/accounts.h"

#include "server/phone.h"
#include "server/secrets.h"

namespace pelumo::server {

namespace {

// The number is hashed together with the code, so the same six digits give different input for two
// phones.
std::string code_hash(std::string_view phone, std::string_view code) {
    std::string keyed(phone);
    keyed += ':';
    keyed += code;
    return secret_hash("verification-code", keyed);
}

// Each kind has its own label, so a gateway token presented as a logic token yields another hash.
std::string token_hash(TokenKind kind, std::string_view token) {
    return secret_hash(kind == TokenKind::Gate ? "gate-token" : "logic-token", token);
}

}  // namespace

CodeResult Accounts::request_code(std::string_view phone) {
    if (!is_phone(phone)) {
        return {CodeOutcome::BadPhone, {}};
    }
    std::string code = random_code();
    if (!storage_.replace_code(phone, code_hash(phone, code), clock_(), kCodeResendMs)) {
        return {CodeOutcome::TooSoon, {}};
    }
    return {CodeOutcome::Sent, code};
}

SignInResult Accounts::sign_in_with_code(std::string_view phone, std::string_view code) {
    SignInResult result{SignInOutcome::NoCode, {}, {}, {}};
    if (!is_phone(phone)) {
        result.outcome = SignInOutcome::BadPhone;
        return result;
    }
    std::int64_t now = clock_();
    std::string presented = code_hash(phone, code);
    // Both tokens are made before the verdict is known because use_code takes their hashes in the
    // same call; on a refusal they are discarded.
    std::string gate_token = random_token();
    std::string logic_token = random_token();
    // The code is compared last, so a used, expired or locked one is refused without counting a
    // wrong try. A code sent at 0 ms passes at 299999 and is expired at 300000; after five wrong
    // tries even the right code is refused.
    auto judge = [&](const std::optional<StoredCode>& stored) {
        if (!stored || stored->used) {
            result.outcome = SignInOutcome::NoCode;
            return CodeVerdict::Refuse;
        }
        if (now - stored->sent_ms >= kCodeLifetimeMs) {
            result.outcome = SignInOutcome::Expired;
            return CodeVerdict::Refuse;
        }
        if (stored->wrong_tries >= kCodeMaxWrongTries) {
            result.outcome = SignInOutcome::TooManyTries;
            return CodeVerdict::Refuse;
        }
        if (!same_secret(stored->hash, presented)) {
            result.outcome = SignInOutcome::Wrong;
            return CodeVerdict::WrongTry;
        }
        result.outcome = SignInOutcome::SignedIn;
        return CodeVerdict::Accept;
    };
    auto user = storage_.use_code(phone, now, judge, token_hash(TokenKind::Gate, gate_token),
                                  token_hash(TokenKind::Logic, logic_token));
    if (user) {
        result.user = std::move(*user);
        result.gate_token = std::move(gate_token);
        result.logic_token = std::move(logic_token);
    }
    return result;
}

std::optional<User> Accounts::user_for_token(TokenKind kind, std::string_view token) {
    if (token.empty()) {
        return std::nullopt;
    }
    return storage_.user_for_token(token_hash(kind, token), static_cast<int>(kind));
}

}  // namespace pelumo::server
