#include "releases/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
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
#include "core/fs/file_operations.h"
#include "core/fs/system_path.h"
#include "core/json/json_parse.h"
#include "core/paths.h"
#include "core/text.h"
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

std::string describe_duration(std::chrono::milliseconds duration)
{
    if (duration.count() % 1000 == 0) {
        const auto seconds = duration.count() / 1000;
        return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
    }
    return std::to_string(duration.count()) + " milliseconds";
}

bool is_success(long status)
{
    return status >= 200 && status <= 299;
}

// 127.0.0.0/8 written as four decimal parts; anything looser counts as a name, not a loopback address.
bool is_ipv4_loopback(std::string_view host)
{
    int parts = 0;
    while (parts < 4) {
        const auto dot = host.find('.');
        const auto part = host.substr(0, dot);
        if (part.empty() || part.size() > 3 ||
            !std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isdigit(c); }) ||
            std::stoi(std::string(part)) > 255 || (parts == 0 && part != "127")) {
            return false;
        }
        ++parts;
        if (dot == std::string_view::npos) {
            break;
        }
        host.remove_prefix(dot + 1);
    }
    return parts == 4;
}

bool is_loopback_host(const std::string& host)
{
    const auto lower = ascii_lower(host);
    return lower == "localhost" || lower == "[::1]" || is_ipv4_loopback(lower);
}

// The parts of an address that decide whether it may be requested.
struct Address {
    std::string scheme;
    std::string host;
};

std::optional<Address> parse_address(const std::string& url)
{
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return std::nullopt;
    }
    Address address;
    for (auto [part, text] : {std::pair{CURLUPART_SCHEME, &address.scheme}, std::pair{CURLUPART_HOST, &address.host}}) {
        char* value = nullptr;
        if (curl_url_get(parsed.get(), part, &value, 0) == CURLUE_OK) {
            *text = value;
            curl_free(value);
        }
    }
    address.scheme = ascii_lower(address.scheme);
    return address;
}

std::string host_of(const std::string& url)
{
    const auto address = parse_address(url);
    return address && !address->host.empty() ? address->host : url;
}

// HTTPS everywhere; plain HTTP only to this computer, where nothing crosses a network. No other scheme
// is ever spoken. Returns the protocol libcurl may use for `url`, so it cannot drift from this check.
const char* allowed_protocol(const std::string& url, const std::string& requested_url)
{
    const auto address = parse_address(url);
    if (!address) {
        throw std::runtime_error("The address " + url + " is not valid.");
    }
    if (address->scheme == "https") {
        return "https";
    }
    if (address->scheme == "http" && is_loopback_host(address->host)) {
        return "http";
    }
    if (url == requested_url) {
        throw std::runtime_error("Refused to request " + url + " because it is not HTTPS.");
    }
    throw std::runtime_error("Refused to follow a redirect to " + url + " while requesting " + requested_url +
                             " because it is not HTTPS.");
}

// One request on its own easy handle, so any number may run at once on different threads. Redirects
// are followed here rather than by libcurl, so every hop passes allowed_protocol before it is made.
class Transfer {
public:
    // Receives each chunk of a successful body, with the body's full size when the server announced it.
    using BodyConsumer = std::function<void(std::string_view chunk, std::optional<std::uint64_t> total)>;
    // Called about once a second while the transfer runs, also when nothing arrives.
    using Heartbeat = std::function<void()>;

    Transfer(const std::vector<std::string>& headers, const HttpTimeouts& timeouts) : timeouts_(timeouts)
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
        CURL* curl = handle_.get();
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer_);
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers_.get());
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L); // timeouts without signals, as threads require
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::write_body);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::on_progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &Transfer::on_connected);
        curl_easy_setopt(curl, CURLOPT_PREREQDATA, this);
    }

    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Requests `url`, following up to MAX_REDIRECTS redirects, and returns the final status code. A
    // failure of the body consumer or the heartbeat is rethrown unchanged; a transport failure becomes
    // HttpStatusError when an error status had already arrived, else a runtime_error describing it.
    long perform(const std::string& url, BodyConsumer consume_body, Heartbeat heartbeat = {})
    {
        requested_url_ = url;
        consume_body_ = std::move(consume_body);
        heartbeat_ = std::move(heartbeat);
        std::string current = url;
        for (long redirects = 0;; ++redirects) {
            const long status = perform_one(current);
            char* target = nullptr;
            curl_easy_getinfo(handle_.get(), CURLINFO_REDIRECT_URL, &target);
            if (status < 300 || status > 399 || target == nullptr) {
                return status;
            }
            if (redirects == MAX_REDIRECTS) {
                throw std::runtime_error("Too many redirects while requesting " + url + ".");
            }
            current = target;
        }
    }

    std::string effective_host()
    {
        char* effective_url = nullptr;
        curl_easy_getinfo(handle_.get(), CURLINFO_EFFECTIVE_URL, &effective_url);
        return host_of(effective_url != nullptr ? effective_url : requested_url_);
    }

private:
    using Clock = std::chrono::steady_clock;

    long perform_one(const std::string& url)
    {
        CURL* curl = handle_.get();
        const char* protocol = allowed_protocol(url, requested_url_);
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocol);
        error_buffer_[0] = '\0';
        stalled_ = false;
        connected_ = false;
        bytes_at_last_advance_ = 0;
        const CURLcode result = curl_easy_perform(curl);
        if (callback_failure_) {
            std::rethrow_exception(callback_failure_);
        }
        const long status = current_status();
        if (result != CURLE_OK) {
            if (status >= 400) {
                throw HttpStatusError(static_cast<int>(status));
            }
            if (stalled_) {
                throw std::runtime_error("Timed out waiting for " + effective_host() + ": the server sent almost " +
                                         "nothing for " + describe_duration(timeouts_.inactivity) + ".");
            }
            throw std::runtime_error(describe_failure(result));
        }
        return status;
    }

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
            transfer.callback_failure_ = std::current_exception();
            return 0; // any other count makes libcurl stop the transfer
        }
    }

    // libcurl calls this often while data flows and about once a second while it waits. A wait ends only
    // when the response has moved forward by STALL_PROGRESS_BYTES, so a trickle cannot keep it alive.
    // Connecting has its own limit; the wait for data starts once the request is on its way.
    static int on_connected(void* user, char*, char*, int, int)
    {
        auto& transfer = *static_cast<Transfer*>(user);
        transfer.connected_ = true;
        transfer.last_advance_ = Clock::now();
        return CURL_PREREQFUNC_OK;
    }

    static int on_progress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t)
    {
        auto& transfer = *static_cast<Transfer*>(user);
        const auto now = Clock::now();
        const auto bytes = static_cast<std::uint64_t>(std::max<curl_off_t>(received, 0));
        if (bytes >= transfer.bytes_at_last_advance_ + STALL_PROGRESS_BYTES) {
            transfer.bytes_at_last_advance_ = bytes;
            transfer.last_advance_ = now;
        } else if (transfer.connected_ && now - transfer.last_advance_ > transfer.timeouts_.inactivity) {
            transfer.stalled_ = true;
            return 1; // aborts the transfer
        }
        if (transfer.heartbeat_) {
            try {
                transfer.heartbeat_();
            } catch (...) {
                transfer.callback_failure_ = std::current_exception();
                return 1;
            }
        }
        return 0;
    }

    std::string describe_failure(CURLcode result)
    {
        const std::string host = effective_host();
        const std::string detail = error_buffer_[0] != '\0' ? error_buffer_ : curl_easy_strerror(result);
        switch (result) {
        case CURLE_URL_MALFORMAT:
            return "The address " + requested_url_ + " is not valid: " + detail;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return "Could not find the server " + host + ": " + detail;
        case CURLE_COULDNT_CONNECT:
            return "Could not connect to " + host + ": " + detail;
        case CURLE_OPERATION_TIMEDOUT:
            return "Timed out waiting for " + host + ": " + detail;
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

    HttpTimeouts timeouts_;
    std::string requested_url_;
    BodyConsumer consume_body_;
    Heartbeat heartbeat_;
    std::exception_ptr callback_failure_;
    bool stalled_ = false;
    bool connected_ = false;
    Clock::time_point last_advance_;
    std::uint64_t bytes_at_last_advance_ = 0;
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

    // Removes what a failed transfer left, so no half-written file passes for a download.
    void discard() noexcept
    {
        if (created_) {
            out_.close();
            std::error_code ignored;
            remove_entry(path_, ignored);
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
        out_.open(system_path(path_), std::ios::binary | std::ios::trunc);
        if (!out_) {
            const std::string reason = errno != 0 ? ": " + std::generic_category().message(errno) : "";
            throw std::runtime_error("Could not create " + path_to_utf8(path_) + reason + ".");
        }
        created_ = true;
    }

    std::filesystem::path path_;
    std::ofstream out_;
    bool created_ = false;
    std::uint64_t received_ = 0;
};

// How often a waiting download still reports its progress, so a cancel request is seen during a stall.
constexpr auto PROGRESS_HEARTBEAT = std::chrono::milliseconds(500);

std::string too_large_description(const std::string& host)
{
    return "The response from " + host + " is larger than " + std::to_string(GITHUB_DOCUMENT_LIMIT / (1024 * 1024)) +
           " MiB, so it was not read.";
}

} // namespace

Json github_request(const std::string& url, const HttpTimeouts& timeouts)
{
    static const std::vector<std::string> headers = {
        "Accept: application/vnd.github+json",
        user_agent_header(),
        "X-GitHub-Api-Version: 2022-11-28",
    };
    std::string body;
    Transfer transfer(headers, timeouts);
    const long status = transfer.perform(url, [&](std::string_view chunk, std::optional<std::uint64_t> total) {
        if ((total && *total > GITHUB_DOCUMENT_LIMIT) || body.size() + chunk.size() > GITHUB_DOCUMENT_LIMIT) {
            throw std::runtime_error(too_large_description(transfer.effective_host()));
        }
        body.append(chunk);
    });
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
    std::optional<std::uint64_t> total;
    auto last_report = std::chrono::steady_clock::now();
    const auto report = [&] {
        last_report = std::chrono::steady_clock::now();
        progress(target.received(), total);
    };
    try {
        Transfer transfer(headers, timeouts);
        const long status = transfer.perform(
            url,
            [&](std::string_view chunk, std::optional<std::uint64_t> announced) {
                target.write(chunk);
                total = announced;
                if (progress) {
                    report();
                }
            },
            [&] {
                if (progress && std::chrono::steady_clock::now() - last_report >= PROGRESS_HEARTBEAT) {
                    report();
                }
            });
        if (!is_success(status)) {
            throw HttpStatusError(static_cast<int>(status));
        }
        target.finish();
    } catch (...) {
        target.discard();
        throw;
    }
}

} // namespace morvane
