#include "engine/platform/network_reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>

namespace pelumo {

std::vector<NetInterface> list_net_interfaces() {
    std::vector<NetInterface> out;
    ifaddrs* raw = nullptr;
    if (::getifaddrs(&raw) != 0)
        return out;
    std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> list(raw, &::freeifaddrs);
    for (const ifaddrs* a = list.get(); a; a = a->ifa_next) {
        if (!a->ifa_name)
            continue;
        auto it = std::find_if(out.begin(), out.end(),
                               [&](const NetInterface& i) { return i.name == a->ifa_name; });
        if (it == out.end()) {
            out.push_back({a->ifa_name, false, false, false});
            it = out.end() - 1;
        }
        it->up = it->up || ((a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING));
        it->loopback = it->loopback || (a->ifa_flags & IFF_LOOPBACK);
        int family = a->ifa_addr ? a->ifa_addr->sa_family : AF_UNSPEC;
        it->has_ip = it->has_ip || family == AF_INET || family == AF_INET6;
    }
    return out;
}

bool network_reachable(const std::vector<NetInterface>& interfaces, bool loopback_counts) {
    return std::any_of(interfaces.begin(), interfaces.end(), [&](const NetInterface& i) {
        return i.up && i.has_ip && (!i.loopback || loopback_counts);
    });
}

}  // namespace pelumo
