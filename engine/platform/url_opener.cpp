/*
 * Checks an address against a fixed list of schemes, then hands it to a backend. UrlOpener::open()
 * is the gate: launch() receives an address only after openable_scheme() has accepted it. The
 * system backend starts a child process without waiting for it and keeps its pid in children_
 * until reap() collects its exit status. That happens at the next launch, in wait_for_children()
 * or in the destructor. Addresses pass through mask_url_secrets() on their way to the log.
 */
#include "engine/platform/url_opener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "engine/core/log.h"

// POSIX leaves the declaration of environ to the program; the child is started with this same
// environment.
extern char** environ;

namespace pelumo {
namespace {

constexpr std::array<std::string_view, 5> kSchemes = {"http", "https", "mailto", "tel",
                                                      "telprompt"};

std::string lower(std::string_view text) {
    std::string out(text);
    // std::tolower is undefined for negative values other than EOF, so bytes above 0x7f go through
    // unsigned char first.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::string openable_scheme(std::string_view url) {
    std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return {};
    std::string scheme = lower(url.substr(0, colon));
    if (std::find(kSchemes.begin(), kSchemes.end(), scheme) == kSchemes.end())
        return {};
    if (url.size() == colon + 1)
        return {};
    for (char c : url) {
        // The cast keeps UTF-8 bytes, negative where char is signed, from counting as control
        // characters. A NUL is refused too, which matters because launch() passes the address on
        // as a C string.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == ' ')
            return {};
    }
    if ((scheme == "http" || scheme == "https") && url.substr(colon, 3) != "://")
        return {};
    return scheme;
}

std::string mask_url_secrets(std::string_view url) {
    std::size_t query = url.find('?');
    if (query == std::string_view::npos)
        return std::string(url);
    std::string out(url.substr(0, query + 1));
    std::string_view rest = url.substr(query + 1);
    std::string_view fragment;
    if (std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        fragment = rest.substr(hash);
        rest = rest.substr(0, hash);
    }
    bool first = true;
    while (true) {
        std::size_t amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        if (!first)
            out.push_back('&');
        first = false;
        std::size_t eq = pair.find('=');
        std::string_view name = pair.substr(0, eq);
        if (eq != std::string_view::npos && lower(name).find("token") != std::string::npos) {
            out.append(name).append("=***");
        } else {
            out.append(pair);
        }
        if (amp == std::string_view::npos)
            break;
        rest.remove_prefix(amp + 1);
    }
    out.append(fragment);
    return out;
}

bool UrlOpener::open(std::string_view url) {
    std::string scheme = openable_scheme(url);
    if (scheme.empty()) {
        Log::error("open address refused (only http, https, mailto and tel addresses): " +
                   mask_url_secrets(url));
        return false;
    }
    return launch(std::string(url));
}

SystemUrlOpener::SystemUrlOpener(std::string program) : program_(std::move(program)) {}

SystemUrlOpener::~SystemUrlOpener() {
    reap(false);
}

bool SystemUrlOpener::launch(const std::string& url) {
    reap(false);
    // Desktop handlers know "tel:", not the phone's dial-prompt variant.
    std::string target = url;
    if (openable_scheme(url) == "telprompt") {
        target = "tel:" + url.substr(url.find(':') + 1);
        if (target.starts_with("tel://"))
            target.erase(4, 2);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // argv takes pointers to mutable characters, hence the NUL-terminated copies; they must
    // outlive the spawn call.
    std::vector<char> prog(program_.begin(), program_.end());
    prog.push_back('\0');
    std::vector<char> arg(target.begin(), target.end());
    arg.push_back('\0');
    std::array<char*, 3> argv{prog.data(), arg.data(), nullptr};
    pid_t pid = -1;
    int rc = ::posix_spawnp(&pid, program_.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error code directly, so the message is built from rc and not from
    // errno.
    if (rc != 0) {
        Log::error("open address: cannot start " + program_ + ": " + std::strerror(rc));
        return false;
    }
    children_.push_back(pid);
    Log::info("open address: " + mask_url_secrets(url));
    return true;
}

void SystemUrlOpener::wait_for_children() {
    reap(true);
}

// Drops each child that has ended from children_. Without `block`, waitpid returns 0 for a child
// still running, and that pid stays for a later call. A pid that waitpid reports an error for is
// dropped as well, after retries on EINTR.
void SystemUrlOpener::reap(bool block) {
    std::erase_if(children_, [&](pid_t pid) {
        int status = 0;
        pid_t done;
        do {
            done = ::waitpid(pid, &status, block ? 0 : WNOHANG);
        } while (done < 0 && errno == EINTR);
        if (done == 0)
            return false;
        // A child ended by a signal has no exit code and is logged as status -1.
        if (done == pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
            Log::warn("open address: " + program_ + " failed (status " +
                      std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")");
        }
        return true;
    });
}

bool HeadlessUrlOpener::launch(const std::string& url) {
    Log::info("open address: " + mask_url_secrets(url));
    opened_.push_back(url);
    return true;
}

}  // namespace pelumo
