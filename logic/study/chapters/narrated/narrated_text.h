// Text helpers of the narrated chapter kinds: the length of an explanation as the child sees it
// (the red colour tags of the content left out), the characters of a word one by one, and the
// step lists of the kinds, read from a chapter's JSON array.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "logic/study/chapters/step_fields.h"

namespace Hotfix::Data {

// The explanation with every "<#ed1c24>" and "</color>" removed.
std::string StripExplainTags(std::string_view text);
// Characters (code points) of the explanation once its colour tags are removed.
std::size_t ExplainLength(std::string_view text);
// The characters of UTF-8 text, each as its own string ("春眠" gives "春", "眠").
std::vector<std::string> SplitCharacters(std::string_view utf8);

// The steps of a chapter: a JSON array of records of type T (with a from_json); throws on text
// that is not one (step_fields.h).
template <class T>
std::vector<T> ParseNarratedSteps(const std::string& text) {
    return ParseChapterSteps<T>(text);
}

}  // namespace Hotfix::Data
