// The class table of the content the server hosts: the file "ClassTable.json" at the top of the
// content folder, a JSON array of class rows. The server needs only the class IDs, in the
// table's order, to answer a records request with one record per class.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pelumo::server {

struct ClassTable {
    // Class IDs in the order of the table; a later row with the same ID replaces the earlier.
    std::vector<int> class_ids;
    bool contains(int class_id) const;
};

// Parses the table text. Rows that are not objects with an integer `ClassID` are skipped with a
// warning; text that is not a JSON array gives an empty table and an error line.
ClassTable parse_class_table(const std::string& text);

// Reads "ClassTable.json" below `content_dir`; a missing file logs a warning and gives an empty
// table.
ClassTable load_class_table(const std::filesystem::path& content_dir);

}  // namespace pelumo::server
