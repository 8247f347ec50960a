/*
 * Builds a JSON reply whose `data` field is itself a string holding a JSON array, written straight
 * into one buffer. The message is escaped once; strings inside the records are escaped twice, once
 * for the inner array and once for the outer string. An empty list gives "[]" as the data.
 */
#include "server/record_reply.h"

#include <array>
#include <charconv>

namespace pelumo::server {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// The JSON escape of one byte, or an empty view when it stands as it is.
std::string_view escape_of(unsigned char c, std::array<char, 6>& scratch) {
    switch (c) {
        case '"':
            return "\\\"";
        case '\\':
            return "\\\\";
        case '\b':
            return "\\b";
        case '\f':
            return "\\f";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        default:
            break;
    }
    // Bytes from 0x80 up also pass unchanged, so UTF-8 text stays intact.
    if (c >= 0x20) {
        return {};
    }
    scratch = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xf]};
    return {scratch.data(), scratch.size()};
}

// `text` escaped as a JSON string, and that escaped again: the form a string field takes
// inside the nested `data` text.
void append_escaped_twice(std::string& out, std::string_view text) {
    std::array<char, 6> scratch{};
    for (char ch : text) {
        // A quote first becomes \" and then \\\"; a line break becomes \n and then \\n.
        auto once = escape_of(static_cast<unsigned char>(ch), scratch);
        if (once.empty()) {
            out.push_back(ch);
            continue;
        }
        for (char e : once) {
            // The escape itself, escaped: its back-slash and, for a quote, the quote.
            if (e == '\\') {
                out += "\\\\";
            } else if (e == '"') {
                out += "\\\"";
            } else {
                out.push_back(e);
            }
        }
    }
}

void append_int(std::string& out, long long value) {
    // The longest 64-bit value takes 20 characters with its sign, so to_chars cannot run out of
    // room.
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, end);
}

}  // namespace

void append_json_escaped(std::string& out, std::string_view text) {
    std::array<char, 6> scratch{};
    for (char ch : text) {
        auto escaped = escape_of(static_cast<unsigned char>(ch), scratch);
        if (escaped.empty()) {
            out.push_back(ch);
        } else {
            out += escaped;
        }
    }
}

std::string record_list_reply(const std::vector<ClassRecord>& records, std::string_view message) {
    std::string out;
    std::size_t guess = 64 + message.size();
    for (const auto& r : records) {
        // Only a reservation to save reallocations; a guess that is too low still gives the right
        // text.
        guess += 110 + r.UserID.size() + r.ChaptersJsonStr.size() * 3 / 2;
    }
    out.reserve(guess);
    out += "{\"status\":200,\"message\":\"";
    append_json_escaped(out, message);
    out += "\",\"data\":\"[";
    bool first = true;
    for (const auto& r : records) {
        // The quotes in these literals already carry the outer escape, because they sit inside the
        // `data` string.
        out += first ? "{\\\"UserID\\\":\\\"" : ",{\\\"UserID\\\":\\\"";
        first = false;
        append_escaped_twice(out, r.UserID);
        out += "\\\",\\\"ClassID\\\":";
        append_int(out, r.ClassID);
        out += ",\\\"StudyStatus\\\":";
        append_int(out, r.StudyStatus);
        out += ",\\\"StudyCount\\\":";
        append_int(out, r.StudyCount);
        out += ",\\\"ChaptersJsonStr\\\":\\\"";
        append_escaped_twice(out, r.ChaptersJsonStr);
        out += "\\\"}";
    }
    out += "]\"}";
    return out;
}

}  // namespace pelumo::server
