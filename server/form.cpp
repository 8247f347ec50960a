/*
 * Splits the text at "&" and then at the first "=", and only then decodes each part, so an escaped
 * "%26" or "%3D" stays data and cannot create a new field. One bad part discards the whole result.
 */
#include "server/form.h"

namespace pelumo::server {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::optional<std::string> percent_decode(std::string_view text, bool plus_is_space) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text: "%4" has size 2 and fails at i = 0, while
            // "%41" has size 3 and passes, giving 4 * 16 + 1 = 65, the letter A.
            if (i + 2 >= text.size()) {
                return std::nullopt;
            }
            int hi = hex_digit(text[i + 1]);
            int lo = hex_digit(text[i + 2]);
            if (hi < 0 || lo < 0) {
                return std::nullopt;
            }
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else if (c == '+' && plus_is_space) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::optional<FormFields> parse_form(std::string_view text, std::size_t max_fields) {
    FormFields fields;
    std::size_t start = 0;
    // start may equal the size after a trailing "&"; that last piece is empty and skipped.
    // Otherwise the final piece moves start past the size, which ends the loop.
    while (start <= text.size()) {
        auto end = text.find('&', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        auto piece = text.substr(start, end - start);
        start = end + 1;
        if (piece.empty()) {
            continue;
        }
        // Checked before decoding, so no work is spent on a field over the limit; empty pieces do
        // not count.
        if (fields.size() == max_fields) {
            return std::nullopt;
        }
        auto eq = piece.find('=');
        auto name = percent_decode(piece.substr(0, eq), true);
        auto value = eq == std::string_view::npos ? std::optional<std::string>(std::string())
                                                  : percent_decode(piece.substr(eq + 1), true);
        if (!name || !value) {
            return std::nullopt;
        }
        fields.emplace_back(std::move(*name), std::move(*value));
    }
    return fields;
}

// The pointer refers into `fields` and is valid only while that list lives unchanged.
const std::string* find_field(const FormFields& fields, std::string_view name) {
    for (const auto& [key, value] : fields) {
        if (key == name) {
            return &value;
        }
    }
    return nullptr;
}

}  // namespace pelumo::server
