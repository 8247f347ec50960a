// Opening an address with the platform (a web page in the browser, a mail or a dial prompt).
// Only http, https, mailto, tel and telprompt addresses are opened; anything else is refused with a
// log line. The desktop backend runs `xdg-open ADDRESS` directly (an argument vector, never a
// shell); the headless backend only logs the address and remembers it. Addresses are logged with
// the values of token parameters masked.
#pragma once

#include <sys/types.h>
#include <string>
#include <string_view>
#include <vector>

namespace pelumo {

// The lower-case scheme when `url` is an address the app may hand to the platform, else empty.
std::string openable_scheme(std::string_view url);

// `url` with the value of every query parameter whose name contains "token" replaced by "***".
std::string mask_url_secrets(std::string_view url);

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Hands `url` to the platform; false (with a log line) when it is refused or cannot be started.
    bool open(std::string_view url);

protected:
    virtual bool launch(const std::string& url) = 0;
};

// Runs a program (xdg-open unless told otherwise) with the address as its one argument.
class SystemUrlOpener final : public UrlOpener {
public:
    explicit SystemUrlOpener(std::string program = "xdg-open");
    ~SystemUrlOpener() override;
    // Waits until every program started so far has ended (their failures are logged).
    void wait_for_children();

protected:
    bool launch(const std::string& url) override;

private:
    void reap(bool block);
    std::string program_;
    std::vector<pid_t> children_;
};

// For headless runs: logs "open address: URL" and keeps the list.
class HeadlessUrlOpener final : public UrlOpener {
public:
    const std::vector<std::string>& opened() const { return opened_; }

protected:
    bool launch(const std::string& url) override;

private:
    std::vector<std::string> opened_;
};

}  // namespace pelumo
