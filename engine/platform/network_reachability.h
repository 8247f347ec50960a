// Whether the device has a network at all, the way a phone reports it: some interface other than
// loopback is up, running and has an IPv4 or IPv6 address. This says nothing about whether a
// given server answers (the HTTP client's outcomes say that). When every server the app talks to
// is on this machine (the reference server on loopback), an up loopback interface counts too.
#pragma once

#include <string>
#include <vector>

namespace pelumo {

struct NetInterface {
    std::string name;
    bool up = false;        // IFF_UP and IFF_RUNNING
    bool loopback = false;  // IFF_LOOPBACK
    bool has_ip = false;    // carries an IPv4 or IPv6 address
};

// The interfaces of this machine (getifaddrs), one entry per interface.
std::vector<NetInterface> list_net_interfaces();

bool network_reachable(const std::vector<NetInterface>& interfaces, bool loopback_counts);

}  // namespace pelumo
