// Accounts: verification codes by text message, sign-in with a code, and the two kinds of
// sign-in token (the gateway's and the logic server's). Codes are six random digits, valid for
// five minutes, refused after five wrong tries and sent at most once a minute per number; a code
// signs in once. Tokens are 256 random bits; only their hashes are stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/clock.h"
#include "server/storage.h"

namespace pelumo::server {

inline constexpr std::int64_t kCodeLifetimeMs = 5 * 60 * 1000;
inline constexpr std::int64_t kCodeResendMs = 60 * 1000;
inline constexpr int kCodeMaxWrongTries = 5;

enum class TokenKind { Gate = 1, Logic = 2 };

enum class CodeOutcome { Sent, BadPhone, TooSoon };

struct CodeResult {
    CodeOutcome outcome;
    std::string code;  // the new code when sent, for the text-message sender
};

enum class SignInOutcome { SignedIn, BadPhone, NoCode, Expired, Wrong, TooManyTries };

struct SignInResult {
    SignInOutcome outcome;
    User user;
    std::string gate_token;
    std::string logic_token;
};

class Accounts {
public:
    Accounts(Storage& storage, Clock clock) : storage_(storage), clock_(std::move(clock)) {}

    CodeResult request_code(std::string_view phone);
    SignInResult sign_in_with_code(std::string_view phone, std::string_view code);
    // The user a token of this kind belongs to, if it is one this server issued.
    std::optional<User> user_for_token(TokenKind kind, std::string_view token);

private:
    Storage& storage_;
    Clock clock_;
};

}  // namespace pelumo::server
