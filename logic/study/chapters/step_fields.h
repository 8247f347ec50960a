// Reading the step records of a chapter's JSON, which comes with the downloaded content: a member
// absent or null leaves its field as it is; a value of another kind, a number outside its
// field's range, or a negative index throws instead of wrapping around or converting with no
// defined result. The chapter's controller catches what is thrown, logs it and fails the
// chapter; the message names the step and the member.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "logic/core/json_field.h"

namespace Hotfix::Data {

// Reads `key` into `field` when it is present and not null.
template <class T>
void ReadStepField(const nlohmann::json& j, const char* key, T& field) {
    try {
        Tool::ReadField(j, key, field);
    } catch (const nlohmann::json::type_error&) {
        std::string value = j.at(key).dump();
        if (value.size() > 40)
            value = value.substr(0, 40) + "...";
        throw std::invalid_argument(std::string("\"") + key +
                                    "\" holds the wrong kind of value: " + value);
    }
}

// An index into a list or a count: read as above, and a negative number is refused too.
inline void ReadStepIndex(const nlohmann::json& j, const char* key, int& field) {
    int value = field;
    ReadStepField(j, key, value);
    if (value < 0)
        throw std::out_of_range(std::string("\"") + key +
                                "\" must not be negative: " + std::to_string(value));
    field = value;
}

// The steps of a chapter: a JSON array of objects, each read as a T (with a from_json).
template <class T>
std::vector<T> ParseChapterSteps(const std::string& text) {
    const nlohmann::json steps = nlohmann::json::parse(text);
    if (!steps.is_array())
        throw std::invalid_argument("the chapter's steps are not a JSON array");
    std::vector<T> out;
    out.reserve(steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        try {
            if (!steps[i].is_object())
                throw std::invalid_argument("not a JSON object");
            out.push_back(steps[i].get<T>());
        } catch (const std::exception& e) {
            throw std::invalid_argument("step " + std::to_string(i + 1) + ": " + e.what());
        }
    }
    return out;
}

}  // namespace Hotfix::Data
