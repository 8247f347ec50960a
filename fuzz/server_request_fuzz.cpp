// What the reference server reads from a request: a form body split into fields and each field
// read as the routes read it (phone numbers, user ids, kinds), a JSON body and its record fields,
// and the class table of the content it serves. The first byte picks which.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/log.h"
#include "server/class_table.h"
#include "server/form.h"
#include "server/phone.h"
#include "server/request_bodies.h"
#include "server/request_fields.h"

namespace srv = pelumo::server;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pelumo::Log::set_stderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0: {
            auto fields = srv::parse_form(body);
            for (const auto& [name, value] : fields.value_or(srv::FormFields{})) {
                (void)srv::is_phone(value);
                (void)srv::parse_int<std::int64_t>(value);
                (void)srv::parse_int<int>(value);
            }
            break;
        }
        case 1:
            (void)srv::parse_record_body(body);
            (void)srv::parse_token_body(body);
            if (auto object = srv::json_object(body)) {
                for (const char* name : {"UserID", "ChaptersJsonStr", "token"})
                    (void)srv::json_string(*object, name);
                for (const char* name : {"ClassID", "StudyStatus", "StudyCount"})
                    (void)srv::json_int(*object, name);
            }
            break;
        default:
            (void)srv::parse_class_table(body).contains(1001);
            break;
    }
    return 0;
}
