// A real HTTP server on 127.0.0.1 for network tests, standing in for the release service and the asset
// download hosts. It listens on a port the system picks, runs on its own thread from construction to
// destruction, answers GET requests from a table of routes that tests may change at any time, and
// records every request it receives (path and headers) so tests can check what the client sent.
// Unknown paths answer 404.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace morvane::testing {

struct RecordedRequest {
    std::string path;
    // Header names in lower case; the server's own pseudo headers (REMOTE_ADDR and the like) left out.
    std::multimap<std::string, std::string> headers;
};

class LocalHttpServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // "http://127.0.0.1:PORT", without a trailing slash.
    std::string base_url() const;
    // base_url() followed by `path`, which starts with "/".
    std::string url(const std::string& path) const;

    void serve_json(const std::string& path, std::string body, int status = 200);
    void serve_bytes(const std::string& path, std::string bytes, std::string content_type = "application/octet-stream",
                     int status = 200);
    // Streams the file from disk in chunks, with its size as Content-Length.
    void serve_file(const std::string& path, std::filesystem::path file);
    void serve_status(const std::string& path, int status);
    void redirect(const std::string& path, std::string target_url, int status = 302);
    // Answers only after `duration`, or at once with 503 when the server is being destroyed.
    void stall(const std::string& path, std::chrono::milliseconds duration);
    // Announces the length of `body` and sends it `piece` bytes at a time with `pause` before each piece
    // but the first; a server being destroyed breaks the connection off instead of waiting.
    void trickle(const std::string& path, std::string body, std::size_t piece, std::chrono::milliseconds pause);
    // Sends `size` bytes of `fill` with their length announced or, without a size, an endless stream
    // with no length that runs until the client goes away.
    void serve_generated(const std::string& path, std::optional<std::uint64_t> size, char fill);
    // Any other behaviour.
    void serve(const std::string& path, Handler handler);

    std::vector<RecordedRequest> requests() const;
    std::size_t request_count(const std::string& path) const;

private:
    void handle(const httplib::Request& request, httplib::Response& response);
    // Waits for `duration`; true when the server began to stop meanwhile.
    bool wait_unless_stopping(std::chrono::milliseconds duration);

    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
    std::thread thread_;

    mutable std::mutex mutex_;
    std::map<std::string, Handler> routes_;
    std::vector<RecordedRequest> requests_;
    bool stopping_ = false;
    std::condition_variable stopping_changed_;
};

} // namespace morvane::testing
