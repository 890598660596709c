#include "tests/support/http_server.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <utility>

#include <httplib.h>

namespace morvane::testing {

namespace {

constexpr std::size_t FILE_CHUNK_SIZE = 64 * 1024;

std::string lower_case(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// httplib adds the peer's and its own address to the request headers; they were never sent.
bool is_pseudo_header(const std::string& lower_name)
{
    return lower_name == "remote_addr" || lower_name == "remote_port" || lower_name == "local_addr" ||
           lower_name == "local_port";
}

} // namespace

LocalHttpServer::LocalHttpServer() : server_(std::make_unique<httplib::Server>())
{
    server_->Get(".*",
                 [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); });
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        throw std::runtime_error("the test HTTP server could not bind to 127.0.0.1");
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

LocalHttpServer::~LocalHttpServer()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopping_changed_.notify_all();
    server_->stop();
    thread_.join();
}

std::string LocalHttpServer::base_url() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::string LocalHttpServer::url(const std::string& path) const
{
    return base_url() + path;
}

void LocalHttpServer::serve(const std::string& path, Handler handler)
{
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(handler);
}

void LocalHttpServer::serve_json(const std::string& path, std::string body, int status)
{
    serve_bytes(path, std::move(body), "application/json", status);
}

void LocalHttpServer::serve_bytes(const std::string& path, std::string bytes, std::string content_type, int status)
{
    serve(path, [bytes = std::move(bytes), content_type = std::move(content_type),
                 status](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_content(bytes, content_type.c_str());
    });
}

void LocalHttpServer::serve_file(const std::string& path, std::filesystem::path file)
{
    serve(path, [file = std::move(file)](const httplib::Request&, httplib::Response& response) {
        auto stream = std::make_shared<std::ifstream>(file, std::ios::binary);
        const auto size = static_cast<std::size_t>(std::filesystem::file_size(file));
        response.set_content_provider(size, "application/octet-stream",
                                      [stream](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                          std::string chunk(std::min(length, FILE_CHUNK_SIZE), '\0');
                                          stream->seekg(static_cast<std::streamoff>(offset));
                                          stream->read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
                                          const auto read = static_cast<std::size_t>(stream->gcount());
                                          return read > 0 && sink.write(chunk.data(), read);
                                      });
    });
}

void LocalHttpServer::serve_status(const std::string& path, int status)
{
    serve_bytes(path, "status " + std::to_string(status), "text/plain", status);
}

void LocalHttpServer::redirect(const std::string& path, std::string target_url, int status)
{
    serve(path, [target_url = std::move(target_url), status](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(target_url, status);
    });
}

void LocalHttpServer::stall(const std::string& path, std::chrono::milliseconds duration)
{
    serve(path, [this, duration](const httplib::Request&, httplib::Response& response) {
        response.status = wait_unless_stopping(duration) ? 503 : 200;
        response.set_content("{}", "application/json");
    });
}

void LocalHttpServer::trickle(const std::string& path, std::string body, std::size_t piece,
                              std::chrono::milliseconds pause)
{
    auto shared_body = std::make_shared<const std::string>(std::move(body));
    serve(path, [this, shared_body, piece, pause](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(
            shared_body->size(), "application/octet-stream",
            [this, shared_body, piece, pause](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                if (offset > 0 && wait_unless_stopping(pause)) {
                    return false;
                }
                return sink.write(shared_body->data() + offset, std::min(piece, length));
            });
    });
}

void LocalHttpServer::serve_generated(const std::string& path, std::optional<std::uint64_t> size, char fill)
{
    serve(path, [this, size, fill](const httplib::Request&, httplib::Response& response) {
        const std::string chunk(FILE_CHUNK_SIZE, fill);
        if (size) {
            response.set_content_provider(static_cast<std::size_t>(*size), "application/octet-stream",
                                          [chunk](std::size_t, std::size_t length, httplib::DataSink& sink) {
                                              return sink.write(chunk.data(), std::min(length, chunk.size()));
                                          });
            return;
        }
        response.set_chunked_content_provider(
            "application/octet-stream", [this, chunk](std::size_t, httplib::DataSink& sink) {
                return !wait_unless_stopping(std::chrono::milliseconds(0)) && sink.write(chunk.data(), chunk.size());
            });
    });
}

bool LocalHttpServer::wait_unless_stopping(std::chrono::milliseconds duration)
{
    std::unique_lock lock(mutex_);
    return stopping_changed_.wait_for(lock, duration, [this] { return stopping_; });
}

std::vector<RecordedRequest> LocalHttpServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t LocalHttpServer::request_count(const std::string& path) const
{
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(requests_.begin(), requests_.end(), [&](const RecordedRequest& r) { return r.path == path; }));
}

void LocalHttpServer::handle(const httplib::Request& request, httplib::Response& response)
{
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        RecordedRequest recorded{request.path, {}};
        for (const auto& [name, value] : request.headers) {
            auto lower_name = lower_case(name);
            if (!is_pseudo_header(lower_name)) {
                recorded.headers.emplace(std::move(lower_name), value);
            }
        }
        requests_.push_back(std::move(recorded));
        if (auto route = routes_.find(request.path); route != routes_.end()) {
            handler = route->second;
        }
    }
    if (handler) {
        handler(request, response);
    } else {
        response.status = 404;
        response.set_content("not found", "text/plain");
    }
}

} // namespace morvane::testing
