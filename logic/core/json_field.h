// Reading one member of a JSON record from outside (a server reply, a host message, stored
// settings) into a field: absent or null leaves the field as it is, a value of another kind
// throws (the record's reader catches and logs it), and a number outside the field's range
// throws too instead of wrapping around or being converted with no defined result.
#pragma once

#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace Tool {

template <class Json, class T>
bool NumberFits(const Json& value) {
    using Limits = std::numeric_limits<T>;
    if (value.is_number_unsigned())
        return value.template get<std::uint64_t>() <= static_cast<std::uint64_t>(Limits::max());
    if (value.is_number_integer()) {
        const auto v = value.template get<std::int64_t>();
        return v >= static_cast<std::int64_t>(Limits::min()) &&
               (v < 0 ||
                static_cast<std::uint64_t>(v) <= static_cast<std::uint64_t>(Limits::max()));
    }
    const double v = value.template get<double>();  // NaN and infinities fail both tests
    return v >= static_cast<double>(Limits::min()) && v < static_cast<double>(Limits::max()) + 1.0;
}

template <class Json, class T>
void ReadField(const Json& record, const char* key, T& out) {
    auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return;
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        if (it->is_number() && !NumberFits<Json, T>(*it))
            throw std::out_of_range(std::string("\"") + key + "\" is out of range: " + it->dump());
    }
    it->get_to(out);
}

}  // namespace Tool
