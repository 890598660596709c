// Downloads that the test holds back halfway, to look at the window while an install works.
#pragma once

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include <httplib.h>

#include "tests/support/http_server.h"

namespace morvane::testing {

// Holds a server route back until released; released at the latest when it goes out of scope.
class Gate {
public:
    ~Gate() { open(); }
    void open()
    {
        std::call_once(opened_, [this] { promise_.set_value(); });
    }
    std::shared_future<void> future() const { return future_; }

private:
    std::promise<void> promise_;
    std::shared_future<void> future_ = promise_.get_future().share();
    std::once_flag opened_;
};

// Serves `bytes` at `path`. The first request sends half of them, then waits for the gate.
inline void serve_stalling_first(LocalHttpServer& server, const std::string& path, std::string bytes,
                                 std::shared_future<void> gate)
{
    auto first = std::make_shared<std::atomic<bool>>(true);
    server.serve(path, [bytes, gate, first](const httplib::Request&, httplib::Response& response) {
        const bool stall = first->exchange(false);
        response.set_content_provider(
            bytes.size(), "application/octet-stream",
            [bytes, gate, stall](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                const std::size_t half = bytes.size() / 2;
                if (stall && offset == half) {
                    gate.wait();
                }
                const std::size_t end = stall && offset < half ? half : bytes.size();
                return sink.write(bytes.data() + offset, std::min(length, end - offset));
            });
    });
}

} // namespace morvane::testing
