/*
 * Runs a cpp-httplib server on a loopback port the system picks, with one GET pattern matching
 * every path that hands each request to handle(). handle records the request and looks up its
 * route under mutex_, then runs the handler outside the lock, so tests may change routes while
 * requests are in flight. Each serve_* method registers a lambda through serve(); the ones that
 * wait or stream go through wait_unless_stopping, which the destructor wakes by setting stopping_,
 * so slow answers end quickly at teardown. Connections run on ConnectionThreads, which keeps a
 * fork from copying a lock held by a server thread.
 */
#include "tests/support/http_server.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <utility>

#include <pthread.h>

#include <httplib.h>

namespace morvane::testing {

namespace {

// Largest piece, 64 KiB, that the file and generated-body providers write in one call.
constexpr std::size_t FILE_CHUNK_SIZE = 64 * 1024;

std::string lower_case(std::string text)
{
    // Passing the byte as unsigned char keeps std::tolower defined for bytes above 127.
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

// Tests fork children that install and restore while the server answers them. A child inherits every
// lock as it stood at the fork, and a sanitizer's allocator lock held by a server thread at that instant
// is never released in the child, which then hangs at its first allocation. So each connection gets a
// thread of its own that is joined when it ends, and a fork waits until no connection thread is left:
// the only server thread that remains is the listener, blocked in accept(), which holds no lock.
class ConnectionThreads final : public httplib::TaskQueue {
public:
    ConnectionThreads()
    {
        static std::once_flag fork_handlers;
        // The handlers are registered once per process however many servers exist; quiet_all runs
        // in the parent before a fork and release_all after it in both parent and child.
        std::call_once(fork_handlers, [] { ::pthread_atfork(quiet_all, release_all, release_all); });
        std::lock_guard lock(registry_mutex());
        registry().insert(this);
    }
    ~ConnectionThreads() override
    {
        // Waits for this queue's connection threads to end and joins them before the queue leaves
        // the registry the fork handlers walk.
        shutdown();
        std::lock_guard lock(registry_mutex());
        registry().erase(this);
    }

    void enqueue(std::function<void()> connection) override
    {
        std::lock_guard lock(mutex_);
        // Reaps threads that have already ended, so threads_ does not grow with every connection
        // over a test's life.
        join_finished();
        // A std::list keeps this entry's address fixed while others are added or removed, which
        // the thread relies on through its reference.
        auto& entry = threads_.emplace_back();
        entry.thread = std::thread([this, &entry, connection = std::move(connection)] {
            connection();
            // finished is set under mutex_, so a waiter checking the predicate cannot miss the
            // last notify; the thread is joined later by join_finished.
            std::lock_guard lock(mutex_);
            entry.finished = true;
            finished_.notify_all();
        });
    }

    void shutdown() override
    {
        std::unique_lock lock(mutex_);
        // The lock is released on return here, whereas quiet_all keeps it held.
        wait_until_quiet(lock);
    }

private:
    struct Entry {
        std::thread thread;
        bool finished = false;
    };

    static std::mutex& registry_mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::set<ConnectionThreads*>& registry()
    {
        static std::set<ConnectionThreads*> servers;
        return servers;
    }

    // Before a fork: every server quiet, and kept so until the fork is done.
    static void quiet_all()
    {
        // Held until release_all, so no server registers or leaves the registry while the fork is
        // pending.
        registry_mutex().lock();
        for (auto* queue : registry()) {
            std::unique_lock lock(queue->mutex_);
            // release() drops ownership without unlocking, so each queue's mutex_ stays locked
            // across the fork and no new connection thread can start in between.
            queue->wait_until_quiet(lock);
            lock.release();
        }
    }
    static void release_all()
    {
        // Runs in both processes; in the child the locked copies belong to the forking thread,
        // which is the one running this handler, so it may unlock them.
        for (auto* queue : registry()) {
            queue->mutex_.unlock();
        }
        registry_mutex().unlock();
    }

    void wait_until_quiet(std::unique_lock<std::mutex>& lock)
    {
        // The predicate holds for an empty list, so a queue with no connections returns at once.
        finished_.wait(lock, [this] {
            return std::all_of(threads_.begin(), threads_.end(), [](const Entry& entry) { return entry.finished; });
        });
        join_finished();
    }
    void join_finished()
    {
        // An entry seen as finished has already released mutex_, so joining it while holding
        // mutex_ only waits for the thread to return and cannot deadlock.
        threads_.remove_if([](Entry& entry) {
            if (entry.finished) {
                entry.thread.join();
            }
            return entry.finished;
        });
    }

    std::mutex mutex_;
    std::condition_variable finished_;
    std::list<Entry> threads_;
};

} // namespace

LocalHttpServer::LocalHttpServer() : server_(std::make_unique<httplib::Server>())
{
    server_->Get(".*",
                 [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); });
    auto listening = std::make_shared<std::promise<void>>();
    // The promise is fulfilled when httplib asks for the task queue on the listener thread, just
    // before it starts accepting.
    server_->new_task_queue = [listening] {
        auto* queue = new ConnectionThreads();
        listening->set_value();
        return queue;
    };
    port_ = server_->bind_to_any_port("127.0.0.1");
    // A port of zero or below means the bind failed; throwing here leaves no thread behind.
    if (port_ <= 0) {
        throw std::runtime_error("the test HTTP server could not bind to 127.0.0.1");
    }
    // listen_after_bind blocks until stop(), so it runs on thread_ for the server's whole life.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // From here the listener goes straight to accept(), so a fork that follows finds it holding nothing.
    listening->get_future().wait();
}

LocalHttpServer::~LocalHttpServer()
{
    {
        std::lock_guard lock(mutex_);
        // Set under mutex_ so the predicate in wait_unless_stopping cannot miss it; handlers in
        // the middle of a wait wake and finish before stop() winds the server down.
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
    // A later call for the same path replaces the earlier handler; handle() matches request paths
    // exactly, with no patterns.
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
        // The captured bytes are set anew on each request, so a route answers the same body every
        // time.
        response.set_content(bytes, content_type.c_str());
    });
}

void LocalHttpServer::serve_file(const std::string& path, std::filesystem::path file)
{
    serve(path, [file = std::move(file)](const httplib::Request&, httplib::Response& response) {
        // The file is opened and sized when a request arrives, not when the route is registered,
        // so a test may change it between requests.
        auto stream = std::make_shared<std::ifstream>(file, std::ios::binary);
        const auto size = static_cast<std::size_t>(std::filesystem::file_size(file));
        response.set_content_provider(size, "application/octet-stream",
                                      [stream](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                          std::string chunk(std::min(length, FILE_CHUNK_SIZE), '\0');
                                          // Seeking to the offset httplib asks for makes each call
                                          // independent of the last; reading nothing returns
                                          // false, which ends the response.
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
        // True from the wait means destruction began, giving 503 at once; otherwise the whole
        // duration passed and the answer is 200.
        response.status = wait_unless_stopping(duration) ? 503 : 200;
        response.set_content("{}", "application/json");
    });
}

void LocalHttpServer::trickle(const std::string& path, std::string body, std::size_t piece,
                              std::chrono::milliseconds pause)
{
    // Shared so the route and every provider it creates read one copy of the body.
    auto shared_body = std::make_shared<const std::string>(std::move(body));
    serve(path, [this, shared_body, piece, pause](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(
            shared_body->size(), "application/octet-stream",
            [this, shared_body, piece, pause](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                // No pause before the first piece: e.g. a 10-byte body with piece 4 writes 4, 4
                // and 2 bytes at offsets 0, 4 and 8, pausing before the last two.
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
        // One 64 KiB block of `fill` is built per request and written again and again.
        const std::string chunk(FILE_CHUNK_SIZE, fill);
        if (size) {
            response.set_content_provider(static_cast<std::size_t>(*size), "application/octet-stream",
                                          [chunk](std::size_t, std::size_t length, httplib::DataSink& sink) {
                                              // The offset is ignored since every byte is the
                                              // same, and no write goes past the remaining length.
                                              return sink.write(chunk.data(), std::min(length, chunk.size()));
                                          });
            return;
        }
        response.set_chunked_content_provider(
            "application/octet-stream", [this, chunk](std::size_t, httplib::DataSink& sink) {
                // A zero wait only checks stopping_, so the endless stream ends when the server is
                // destroyed; a failed write, the client gone, ends it too.
                return !wait_unless_stopping(std::chrono::milliseconds(0)) && sink.write(chunk.data(), chunk.size());
            });
    });
}

bool LocalHttpServer::wait_unless_stopping(std::chrono::milliseconds duration)
{
    std::unique_lock lock(mutex_);
    // With a predicate, wait_for returns the predicate's value, so true means stopping_ is set,
    // even if it was set before the call.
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
    // Counts under mutex_ without copying the whole record as requests() does.
    return static_cast<std::size_t>(
        std::count_if(requests_.begin(), requests_.end(), [&](const RecordedRequest& r) { return r.path == path; }));
}

void LocalHttpServer::handle(const httplib::Request& request, httplib::Response& response)
{
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        // Every request is recorded, whether or not a route exists for it.
        RecordedRequest recorded{request.path, {}};
        for (const auto& [name, value] : request.headers) {
            // Names are lowered so tests find a header however the client capitalised it.
            auto lower_name = lower_case(name);
            if (!is_pseudo_header(lower_name)) {
                recorded.headers.emplace(std::move(lower_name), value);
            }
        }
        requests_.push_back(std::move(recorded));
        if (auto route = routes_.find(request.path); route != routes_.end()) {
            // The handler is copied out so it runs after mutex_ is released; a waiting handler
            // would otherwise block recording and route changes for every other connection.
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
