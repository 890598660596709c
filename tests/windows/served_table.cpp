/*
 * Stands in for the network with one process-wide table. Tests register an answer for an exact
 * address with serve_from_table, and github_request and download_file look each address up through
 * request, which also logs it so table_requests can report what was asked and in what order. One
 * mutex guards both the answers and the log, so code on several threads can share the table. An
 * address nobody registered answers 404, which successful_request turns into HttpStatusError like
 * any status outside 200–299. forget_table_addresses clears by prefix, so tests that use distinct
 * prefixes never see each other's answers or requests.
 */
#include "tests/windows/served_table.h"

#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>

#include "core/errors.h"
#include "core/fs/system_path.h"
#include "core/json/json_parse.h"
#include "core/paths.h"
#include "releases/http_client.h"

namespace morvane {

namespace testing {

namespace {

struct Answer {
    std::string body;
    int status = 200;
};

struct Table {
    std::mutex mutex;
    std::map<std::string, Answer> answers;
    std::vector<std::string> requests;
};

// A function-local static, built on first use and kept until the program ends; every access below
// takes its mutex first.
Table& table()
{
    static Table instance;
    return instance;
}

} // namespace

void serve_from_table(const std::string& url, std::string body, int status)
{
    std::lock_guard lock(table().mutex);
    // Registering the same address again replaces its answer and leaves the request log as it is.
    table().answers[url] = Answer{std::move(body), status};
}

void forget_table_addresses(const std::string& prefix)
{
    std::lock_guard lock(table().mutex);
    std::erase_if(table().answers, [&](const auto& item) { return item.first.starts_with(prefix); });
    std::erase_if(table().requests, [&](const std::string& url) { return url.starts_with(prefix); });
}

std::vector<std::string> table_requests(const std::string& prefix)
{
    std::lock_guard lock(table().mutex);
    std::vector<std::string> requests;
    for (const auto& url : table().requests) {
        if (url.starts_with(prefix)) {
            requests.push_back(url);
        }
    }
    return requests;
}

namespace {

// The answer for `url`, recorded as requested; unknown addresses answer 404 like the test server.
Answer request(const std::string& url)
{
    std::lock_guard lock(table().mutex);
    table().requests.push_back(url);
    const auto found = table().answers.find(url);
    // Returns a copy, so the caller reads the body after the lock is released.
    return found != table().answers.end() ? found->second : Answer{"", 404};
}

Answer successful_request(const std::string& url)
{
    auto answer = request(url);
    // Only 200 to 299 count as success; for example, 304 or 404 throws here before any body is
    // used.
    if (answer.status < 200 || answer.status > 299) {
        throw HttpStatusError(answer.status);
    }
    return answer;
}

} // namespace

} // namespace testing

Json github_request(const std::string& url, const HttpTimeouts&)
{
    // A status failure throws before parsing; a body that is not JSON gives an empty result,
    // reported with the address.
    auto document = parse_json_text(testing::successful_request(url).body);
    if (!document) {
        throw std::runtime_error("The response from " + url + " is not a JSON document.");
    }
    return std::move(*document);
}

void download_file(const std::string& url, const std::filesystem::path& dest_path, const DownloadProgress& progress,
                   const HttpTimeouts&)
{
    const auto body = testing::successful_request(url).body;
    // Any failure while writing removes the partial file before rethrowing, so a failed download
    // leaves nothing at dest_path.
    try {
        std::ofstream out(system_path(dest_path), std::ios::binary | std::ios::trunc);
        if (!out.write(body.data(), static_cast<std::streamsize>(body.size())) || !out.flush()) {
            throw std::runtime_error("Could not write " + path_to_utf8(dest_path) + ".");
        }
        out.close();
        // Progress is reported once, after the file is closed, with the full size as both done and
        // total.
        if (progress) {
            progress(body.size(), body.size());
        }
    } catch (...) {
        // The error_code overload keeps a failed removal from replacing the exception being
        // rethrown.
        std::error_code ignored;
        std::filesystem::remove(dest_path, ignored);
        throw;
    }
}

} // namespace morvane
