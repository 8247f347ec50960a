// Part of the HTTP client's libcurl module (see http_wire.h), used on the worker thread only: one
// transfer on a libcurl easy handle, with its request headers, its reply buffers and, for a
// download, its temporary file.
#pragma once

#include <curl/curl.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/net/http_call.h"

namespace pelumo::detail {

class HttpTransfer {
public:
    // `progress_changed` is called (on the worker) when new progress waits to be delivered.
    HttpTransfer(std::shared_ptr<HttpCall> call, HttpRequestPlan plan,
                 const HttpClientConfig& config, std::function<void()> progress_changed);
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Sets up the handle and opens a download's temporary file. On failure gives the outcome to
    // deliver instead (the transfer must then not be started).
    std::optional<HttpResponse> prepare();
    CURL* easy() const { return easy_.get(); }
    const std::shared_ptr<HttpCall>& call() const { return call_; }

    // The outcome once libcurl has ended the transfer with `result`. A download that did not
    // succeed has its temporary file removed.
    HttpResponse finish(CURLcode result);
    // The transfer will not be finished (cancelled, or the client shuts down).
    void abandon();

private:
    static std::size_t on_write(char* data, std::size_t size, std::size_t count, void* self);
    static int on_progress(void* self, curl_off_t dl_total, curl_off_t dl_now, curl_off_t,
                           curl_off_t);
    std::size_t write(const char* data, std::size_t size);
    bool body_goes_to_file() const;
    curl_off_t announced_length() const;
    void close_file();

    struct EasyDeleter {
        void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
    };
    struct ListDeleter {
        void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    };
    struct FileDeleter {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    std::shared_ptr<HttpCall> call_;
    HttpRequestPlan plan_;
    const HttpClientConfig& config_;
    std::function<void()> progress_changed_;
    bool local_ = false;  // a file URL

    std::unique_ptr<CURL, EasyDeleter> easy_;
    std::unique_ptr<curl_slist, ListDeleter> headers_;
    std::unique_ptr<std::FILE, FileDeleter> file_;
    std::string body_;
    std::string write_error_;  // a failure writing the temporary file
    std::string limit_error_;  // the reply kept in memory grew past the limit
    char error_buffer_[CURL_ERROR_SIZE] = {};
};

}  // namespace pelumo::detail
