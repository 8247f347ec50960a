// The checks the content tool runs on a source tree before it packs anything: the shape of
// templates, scenes, data containers, the class table and skeletons (the runtime's own checks,
// and every picture they draw is in the pack); asset references (each names an address of the
// pack with the right kind); panel templates against the element paths their code looks up;
// unique addresses and object names.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "tools/content/content_source.h"

namespace Tool {

// Chapter containers per class the chapter list can show.
inline constexpr int kMinChapters = 4;
inline constexpr int kMaxChapters = 5;

void check_template(const nlohmann::json& node, const std::string& file, Problems& problems);
// `paths` maps a template address to the element paths ("A/B/C", below the template's root) its
// code looks up; templates of other packs are skipped.
void check_element_paths(const ContentSource& source, const nlohmann::json& paths,
                         const std::string& paths_file, Problems& problems);
// Every check above on the whole tree, element paths included when `paths` is not null.
void check_source(const ContentSource& source, const nlohmann::json& paths,
                  const std::string& paths_file, Problems& problems);

}  // namespace Tool
