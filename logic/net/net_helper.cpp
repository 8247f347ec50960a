/*
 * Picks server base addresses by position from lists built out of the configuration. The lists are
 * rebuilt on each call, so a changed configuration or Mode takes effect at the next request for an
 * address.
 */
#include "logic/net/net_helper.h"

#include "engine/platform/app_config.h"
#include "engine/platform/platform.h"
#include "engine/runtime/services.h"

namespace Hotfix::Net {

namespace {

struct Heads {
    std::vector<std::string> logic;
    std::vector<std::string> gate;
};

// The empty strings hold positions: dropping one would shift logic_url away from index 2 and the
// gateway away from index 1.
Heads heads_of(const pelumo::AppConfig& config) {
    // No test logic server and no maker's API host are configured: their entries stay empty.
    return Heads{{config.dev_url, "", config.logic_url}, {"", config.gateway_url}};
}

Heads current() {
    if (pelumo::Platform* platform = pelumo::Services::get().platform)
        return heads_of(platform->config());
    return heads_of(pelumo::AppConfig{});
}

// An index outside the list, such as a Mode of 3, gives an empty string, the same as an
// unconfigured entry.
std::string entry(const std::vector<std::string>& list, int index) {
    if (index < 0 || index >= static_cast<int>(list.size()))
        return {};
    return list[static_cast<std::size_t>(index)];
}

}  // namespace

std::vector<std::string> NetHelper::UrlHeads() {
    return current().logic;
}

std::vector<std::string> NetHelper::GateUrlHeads() {
    return current().gate;
}

std::string NetHelper::GetURLHead() {
    return entry(UrlHeads(), Mode);
}

std::string NetHelper::GetGateURLHead() {
    return entry(GateUrlHeads(), 1);
}

std::string NetHelper::GetTestHead() {
    return entry(UrlHeads(), 0);
}

}  // namespace Hotfix::Net
