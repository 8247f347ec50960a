// The logic server's whole reply to a record-list request, written in one pass: the envelope
// {"status":200,"message":...,"data":"..."} whose `data` is the record array's JSON text as a
// JSON string. Each text field is escaped for both levels at once, so nothing is built as a
// tree or escaped twice over. The bytes are the same as building the array, dumping it and
// dumping the envelope around it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "server/records.h"

namespace pelumo::server {

// Appends `text` escaped as the inside of a JSON string (quotes, back-slashes, control
// characters; other bytes as they are).
void append_json_escaped(std::string& out, std::string_view text);

std::string record_list_reply(const std::vector<ClassRecord>& records, std::string_view message);

}  // namespace pelumo::server
