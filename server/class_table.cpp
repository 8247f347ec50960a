/*
 * Builds the list of class ids the server knows from a JSON file. load_class_table reads the file
 * and parse_class_table extracts the ids; bad input is logged and leaves a shorter or empty table
 * instead of stopping the caller.
 */
#include "server/class_table.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"

namespace pelumo::server {

bool ClassTable::contains(int class_id) const {
    return std::find(class_ids.begin(), class_ids.end(), class_id) != class_ids.end();
}

ClassTable parse_class_table(const std::string& text) {
    ClassTable table;
    // With exceptions switched off, malformed text gives a discarded value that is not an array,
    // so the next test covers both bad syntax and a wrong top-level type.
    auto rows = nlohmann::json::parse(text, nullptr, false);
    if (!rows.is_array()) {
        Log::error("class table is not a JSON array; serving no classes");
        return table;
    }
    for (const auto& row : rows) {
        const auto* id = row.is_object() && row.contains("ClassID") ? &row["ClassID"] : nullptr;
        if (!id || !id->is_number_integer()) {
            Log::warn("class table row without an integer ClassID skipped");
            continue;
        }
        int class_id = id->get<int>();
        auto& ids = table.class_ids;
        // A repeated id keeps its last position: 1, 2, 1 becomes 2, 1.
        ids.erase(std::remove(ids.begin(), ids.end(), class_id), ids.end());
        ids.push_back(class_id);
    }
    return table;
}

ClassTable load_class_table(const std::filesystem::path& content_dir) {
    auto path = content_dir / "ClassTable.json";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::warn("no class table at " + path.string() + "; serving no classes");
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto table = parse_class_table(text.str());
    Log::info("class table: " + std::to_string(table.class_ids.size()) + " classes");
    return table;
}

}  // namespace pelumo::server
