#include "releases/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/catalogue.h"
#include "core/errors.h"
#include "core/json_text.h"
#include "core/paths.h"
#include "core/utf8.h"

namespace morvane {

namespace {

constexpr long MAX_REDIRECTS = 10;

// libcurl's global set-up is not thread-safe, so it runs exactly once, on first use.
void ensure_curl_initialised()
{
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK) {
        throw std::runtime_error(std::string("The network library could not start: ") + curl_easy_strerror(result));
    }
}

bool is_success(long status)
{
    return status >= 200 && status <= 299;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

// Plain HTTP is only allowed when the request itself asked for it (a server on this machine); an HTTPS
// request, and every redirect it leads to, stays on HTTPS. No other scheme is ever spoken.
const char* allowed_protocols(std::string_view url)
{
    return starts_with_ignoring_case(url, "http://") ? "http,https" : "https";
}

std::string host_of(const std::string& url)
{
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
    char* host = nullptr;
    if (parsed && curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        std::string result(host);
        curl_free(host);
        return result;
    }
    return url;
}

// One request on its own easy handle, so any number may run at once on different threads.
class Transfer {
public:
    // Receives each chunk of a successful body, with the body's full size when the server announced it.
    using BodyConsumer = std::function<void(std::string_view chunk, std::optional<std::uint64_t> total)>;

    Transfer(const std::string& url, const std::vector<std::string>& headers, const HttpTimeouts& timeouts,
             BodyConsumer consume_body)
        : url_(url), consume_body_(std::move(consume_body))
    {
        ensure_curl_initialised();
        handle_.reset(curl_easy_init());
        if (!handle_) {
            throw std::runtime_error("The network library could not prepare a request.");
        }
        for (const auto& header : headers) {
            curl_slist* list = curl_slist_append(headers_.get(), header.c_str());
            if (list == nullptr) {
                throw std::bad_alloc();
            }
            if (!headers_) {
                headers_.reset(list); // appending keeps the head, so only the first append sets it
            }
        }
        // The inactivity limit is "less than one byte per second for N seconds"; libcurl counts whole seconds.
        const auto inactivity_seconds =
            std::max<long>(1, static_cast<long>((timeouts.inactivity.count() + 999) / 1000));
        CURL* curl = handle_.get();
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer_);
        curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers_.get());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, allowed_protocols(url_));
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, allowed_protocols(url_));
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, inactivity_seconds);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L); // timeouts without signals, as threads require
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::write_body);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    }

    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Runs the request and returns the final status code. A failure of the body consumer is rethrown; a
    // transport failure becomes HttpStatusError when an error status had already arrived, else a
    // runtime_error describing it.
    long perform()
    {
        const CURLcode result = curl_easy_perform(handle_.get());
        if (consumer_failure_) {
            std::rethrow_exception(consumer_failure_);
        }
        const long status = current_status();
        if (result != CURLE_OK) {
            if (status >= 400) {
                throw HttpStatusError(static_cast<int>(status));
            }
            throw std::runtime_error(describe_failure(result));
        }
        return status;
    }

    std::string effective_host()
    {
        char* effective_url = nullptr;
        curl_easy_getinfo(handle_.get(), CURLINFO_EFFECTIVE_URL, &effective_url);
        return host_of(effective_url != nullptr ? effective_url : url_);
    }

private:
    std::optional<std::uint64_t> content_length()
    {
        curl_off_t length = -1;
        curl_easy_getinfo(handle_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        return length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length)) : std::nullopt;
    }

    long current_status()
    {
        long status = 0;
        curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &status);
        return status;
    }

    // Only the body of a successful response is handed on; those of redirects and error responses are not.
    static std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user)
    {
        auto& transfer = *static_cast<Transfer*>(user);
        const std::size_t bytes = size * count;
        if (!is_success(transfer.current_status())) {
            return bytes;
        }
        try {
            transfer.consume_body_(std::string_view(data, bytes), transfer.content_length());
            return bytes;
        } catch (...) {
            transfer.consumer_failure_ = std::current_exception();
            return 0; // any other count makes libcurl stop the transfer
        }
    }

    std::string describe_failure(CURLcode result)
    {
        const std::string host = effective_host();
        const std::string detail = error_buffer_[0] != '\0' ? error_buffer_ : curl_easy_strerror(result);
        switch (result) {
        case CURLE_URL_MALFORMAT:
            return "The address " + url_ + " is not valid: " + detail;
        case CURLE_UNSUPPORTED_PROTOCOL:
            return "Refused to follow an address that is not HTTPS while requesting " + url_ + ": " + detail;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return "Could not find the server " + host + ": " + detail;
        case CURLE_COULDNT_CONNECT:
            return "Could not connect to " + host + ": " + detail;
        case CURLE_OPERATION_TIMEDOUT:
            return "Timed out waiting for " + host + ": " + detail;
        case CURLE_TOO_MANY_REDIRECTS:
            return "Too many redirects while requesting " + url_ + ".";
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
            return "Could not establish a secure connection to " + host + ": " + detail;
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
            return "The connection to " + host + " broke off: " + detail;
        default:
            return "The request to " + host + " failed: " + detail;
        }
    }

    std::string url_;
    BodyConsumer consume_body_;
    std::exception_ptr consumer_failure_;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle_{nullptr, &curl_easy_cleanup};
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers_{nullptr, &curl_slist_free_all};
    char error_buffer_[CURL_ERROR_SIZE] = {};
};

std::string user_agent_header()
{
    return "User-Agent: " + std::string(APP_TITLE);
}

// The target file, created only when the first byte of a successful body arrives.
class DownloadTarget {
public:
    explicit DownloadTarget(const std::filesystem::path& path) : path_(path) {}

    void write(std::string_view chunk)
    {
        open();
        out_.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        if (!out_) {
            throw std::runtime_error("Could not write to " + path_to_utf8(path_) + ".");
        }
        received_ += chunk.size();
    }

    void finish()
    {
        open(); // an empty body still yields an empty file
        out_.close();
        if (!out_) {
            throw std::runtime_error("Could not finish writing " + path_to_utf8(path_) + ".");
        }
    }

    std::uint64_t received() const { return received_; }

private:
    void open()
    {
        if (out_.is_open()) {
            return;
        }
        errno = 0;
        out_.open(path_, std::ios::binary | std::ios::trunc);
        if (!out_) {
            const std::string reason = errno != 0 ? ": " + std::generic_category().message(errno) : "";
            throw std::runtime_error("Could not create " + path_to_utf8(path_) + reason + ".");
        }
    }

    std::filesystem::path path_;
    std::ofstream out_;
    std::uint64_t received_ = 0;
};

} // namespace

Json github_request(const std::string& url, const HttpTimeouts& timeouts)
{
    static const std::vector<std::string> headers = {
        "Accept: application/vnd.github+json",
        user_agent_header(),
        "X-GitHub-Api-Version: 2022-11-28",
    };
    std::string body;
    Transfer transfer(url, headers, timeouts, [&](std::string_view chunk, auto) { body.append(chunk); });
    const long status = transfer.perform();
    if (!is_success(status)) {
        throw HttpStatusError(static_cast<int>(status));
    }
    const std::string host = transfer.effective_host();
    if (!is_valid_utf8(body)) {
        throw std::runtime_error("The response from " + host + " is not valid UTF-8 text.");
    }
    // Decoded, a leading byte-order mark is a character that no JSON text may start with.
    if (body.starts_with("\xEF\xBB\xBF")) {
        throw std::runtime_error("The response from " + host +
                                 " is not a JSON document (it starts with a byte-order mark).");
    }
    // The nesting limit keeps a hostile document from exhausting the stack of the worker.
    auto document = parse_json_text(body);
    if (!document) {
        throw std::runtime_error("The response from " + host + " is not a JSON document.");
    }
    return std::move(*document);
}

void download_file(const std::string& url, const std::filesystem::path& dest_path, const DownloadProgress& progress,
                   const HttpTimeouts& timeouts)
{
    static const std::vector<std::string> headers = {user_agent_header(), "Accept: */*"};
    DownloadTarget target(dest_path);
    Transfer transfer(url, headers, timeouts, [&](std::string_view chunk, std::optional<std::uint64_t> total) {
        target.write(chunk);
        if (progress) {
            progress(target.received(), total);
        }
    });
    const long status = transfer.perform();
    if (!is_success(status)) {
        throw HttpStatusError(static_cast<int>(status));
    }
    target.finish();
}

} // namespace morvane
