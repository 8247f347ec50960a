// `EventTable`: the broadcaster's state for one run (see `EventManager`): per event id, the
// handler signature and the combined handlers, and the ids that survive a cleanup. Owned by the
// run's `LogicContext`.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

namespace Hotfix {

struct EventTable {
    struct Entry {
        std::optional<std::type_index> signature;  // empty while the value is empty
        std::string signatureName;
        std::shared_ptr<void> value;  // a Callback<Args...>, null while empty
        std::size_t count = 0;
    };

    std::map<int, Entry> eventTable;
    std::vector<int> permanentMessages;

    void Clear() {
        eventTable.clear();
        permanentMessages.clear();
    }
};

}  // namespace Hotfix
