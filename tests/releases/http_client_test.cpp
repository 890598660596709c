#include "releases/http_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "core/errors.h"
#include "releases/sha256.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"

namespace morvane {
namespace {

using ::testing::HasSubstr;
using testing::LocalHttpServer;
using testing::TempDir;

using Headers = std::multimap<std::string, std::string>;

// Short limits so a stalled server fails a request within about a second.
constexpr HttpTimeouts SHORT_TIMEOUTS{std::chrono::seconds(1), std::chrono::seconds(1)};

std::string host_header(const LocalHttpServer& server)
{
    return server.base_url().substr(std::string("http://").size());
}

Headers github_headers(const LocalHttpServer& server)
{
    return {{"accept", "application/vnd.github+json"},
            {"host", host_header(server)},
            {"user-agent", "Morvane Nightly Updater"},
            {"x-github-api-version", "2022-11-28"}};
}

Headers download_headers(const LocalHttpServer& server)
{
    return {{"accept", "*/*"}, {"host", host_header(server)}, {"user-agent", "Morvane Nightly Updater"}};
}

// The message of the runtime_error (not an HttpStatusError) that `request` throws.
template <class Request> std::string failure_description(Request request)
{
    try {
        request();
    } catch (const HttpStatusError& error) {
        ADD_FAILURE() << "unexpected HTTP status error " << error.status();
        return {};
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    ADD_FAILURE() << "the request did not fail";
    return {};
}

TEST(GithubRequest, SendsExactlyTheServiceHeadersAndParsesTheBody)
{
    LocalHttpServer server;
    server.serve_json("/releases", R"([{"tag_name": "v1", "size": 5}])");

    const Json document = github_request(server.url("/releases"));

    EXPECT_EQ(document, Json::parse(R"([{"tag_name": "v1", "size": 5}])"));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].headers, github_headers(server));
}

TEST(GithubRequest, FollowsRedirectsAndTheFinalResponseDecides)
{
    LocalHttpServer server;
    server.redirect("/old", server.url("/moved"), 301);
    server.redirect("/moved", server.url("/latest"), 307);
    server.serve_json("/latest", R"({"tag_name": "nightly"})");
    server.redirect("/gone", server.url("/missing"));

    EXPECT_EQ(github_request(server.url("/old"))["tag_name"], "nightly");
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.headers, github_headers(server)) << request.path;
    }
    try {
        github_request(server.url("/gone"));
        FAIL() << "a redirect to a missing document succeeded";
    } catch (const HttpStatusError& error) {
        EXPECT_EQ(error.status(), 404);
    }
}

TEST(GithubRequest, RejectsBodiesThatAreNotStrictUtf8Json)
{
    LocalHttpServer server;
    server.serve_bytes("/latin1", "{\"name\": \"caf\xE9\"}", "application/json");
    server.serve_bytes("/overlong", "{\"name\": \"\xC0\xAF\"}", "application/json");
    server.serve_json("/html", "<html>rate limited</html>");
    server.serve_json("/two-documents", "{} {}");
    server.serve_json("/empty", "");
    server.serve_json("/byte-order-mark", "\xEF\xBB\xBF{}");
    server.serve_json("/deeply-nested", std::string(100000, '[') + std::string(100000, ']'));

    EXPECT_THAT(failure_description([&] { github_request(server.url("/latin1")); }), HasSubstr("not valid UTF-8"));
    EXPECT_THAT(failure_description([&] { github_request(server.url("/overlong")); }), HasSubstr("not valid UTF-8"));
    for (const char* path : {"/html", "/two-documents", "/empty", "/byte-order-mark", "/deeply-nested"}) {
        EXPECT_THAT(failure_description([&] { github_request(server.url(path)); }), HasSubstr("not a JSON document"))
            << path;
    }
}

TEST(HttpClient, StalledServerEndsInATimeoutError)
{
    LocalHttpServer server;
    server.stall("/slow", std::chrono::seconds(30));
    TempDir temp;

    EXPECT_THAT(failure_description([&] { github_request(server.url("/slow"), SHORT_TIMEOUTS); }),
                HasSubstr("Timed out waiting for 127.0.0.1"));
    EXPECT_THAT(failure_description([&] { download_file(server.url("/slow"), temp / "slow.zip", {}, SHORT_TIMEOUTS); }),
                HasSubstr("Timed out waiting for 127.0.0.1"));
    EXPECT_FALSE(std::filesystem::exists(temp / "slow.zip"));
}

TEST(HttpClient, UnreachableServerIsAConnectionError)
{
    std::string url;
    {
        LocalHttpServer server;
        url = server.url("/latest");
    }
    EXPECT_THAT(failure_description([&] { github_request(url, SHORT_TIMEOUTS); }),
                HasSubstr("Could not connect to 127.0.0.1"));
}

class HttpStatusFailure : public ::testing::TestWithParam<int> {};

TEST_P(HttpStatusFailure, CarriesTheCodeAndCreatesNoFile)
{
    const int status = GetParam();
    LocalHttpServer server;
    server.serve_status("/document", status);
    server.redirect("/asset", server.url("/document"));
    TempDir temp;

    try {
        github_request(server.url("/document"));
        FAIL() << "github_request succeeded";
    } catch (const HttpStatusError& error) {
        EXPECT_EQ(error.status(), status);
    }
    try {
        download_file(server.url("/asset"), temp / "Morvane.zip");
        FAIL() << "download_file succeeded";
    } catch (const HttpStatusError& error) {
        EXPECT_EQ(error.status(), status);
    }
    EXPECT_FALSE(std::filesystem::exists(temp / "Morvane.zip"));
}

INSTANTIATE_TEST_SUITE_P(Codes, HttpStatusFailure, ::testing::Values(403, 404, 500));

TEST(DownloadFile, StreamsALargeBodyToDiskThroughRedirects)
{
    constexpr std::uint64_t SIZE = 64ull * 1024 * 1024;
    TempDir temp;
    const auto source = temp / "source.bin";
    {
        std::ofstream out(source, std::ios::binary);
        std::string block(1024 * 1024, '\0');
        for (std::uint64_t written = 0; written < SIZE; written += block.size()) {
            for (std::size_t i = 0; i < block.size(); ++i) {
                block[i] = static_cast<char>((written / block.size() * 31 + i * 7) & 0xFF);
            }
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    LocalHttpServer server;
    server.serve_file("/files/Morvane.zip", source);
    server.redirect("/download", server.url("/cdn"));
    server.redirect("/cdn", server.url("/files/Morvane.zip"));
    const auto target = temp / "Morvane.zip";
    temp.write_file("Morvane.zip", "an older download");

    std::uint64_t last_received = 0;
    std::optional<std::uint64_t> last_total;
    download_file(server.url("/download"), target, [&](std::uint64_t received, std::optional<std::uint64_t> total) {
        EXPECT_GT(received, last_received);
        last_received = received;
        last_total = total;
    });

    EXPECT_EQ(std::filesystem::file_size(target), SIZE);
    EXPECT_EQ(sha256_file_hex(target), sha256_file_hex(source));
    EXPECT_EQ(last_received, SIZE);
    EXPECT_EQ(last_total, SIZE);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.headers, download_headers(server)) << request.path;
    }
}

TEST(DownloadFile, EmptyBodyGivesAnEmptyFile)
{
    LocalHttpServer server;
    server.serve_bytes("/VR.zip", "");
    TempDir temp;

    download_file(server.url("/VR.zip"), temp / "VR.zip");

    ASSERT_TRUE(std::filesystem::is_regular_file(temp / "VR.zip"));
    EXPECT_EQ(std::filesystem::file_size(temp / "VR.zip"), 0u);
}

TEST(DownloadFile, StopsAfterTenRedirects)
{
    LocalHttpServer server;
    server.redirect("/loop", server.url("/loop"));
    TempDir temp;

    EXPECT_THAT(failure_description([&] { download_file(server.url("/loop"), temp / "loop.zip"); }),
                HasSubstr("Too many redirects"));
    EXPECT_EQ(server.request_count("/loop"), 11u);
    EXPECT_FALSE(std::filesystem::exists(temp / "loop.zip"));
}

class RefusedRedirect : public ::testing::TestWithParam<std::string> {};

TEST_P(RefusedRedirect, IsNeverFollowed)
{
    TempDir temp;
    const auto secret = temp.write_file("secret.txt", "local file");
    LocalHttpServer server;
    std::string target = GetParam();
    if (target == "file") {
        target = "file://" + secret.generic_string();
    }
    server.redirect("/asset", target);

    EXPECT_THAT(failure_description([&] { download_file(server.url("/asset"), temp / "asset.zip"); }),
                HasSubstr("not HTTPS"));
    EXPECT_THAT(failure_description([&] { github_request(server.url("/asset")); }), HasSubstr("not HTTPS"));
    EXPECT_FALSE(std::filesystem::exists(temp / "asset.zip"));
}

INSTANTIATE_TEST_SUITE_P(Schemes, RefusedRedirect, ::testing::Values("ftp://127.0.0.1:1/Morvane.zip", "file"));

TEST(HttpClient, RequestsOnlyHttpsAddressesUnlessPlainHttpWasAsked)
{
    TempDir temp;
    const auto secret = temp.write_file("secret.txt", "{}");

    EXPECT_THAT(failure_description([&] { github_request("file://" + secret.generic_string()); }),
                HasSubstr("not HTTPS"));
    EXPECT_THAT(failure_description([&] { download_file("ftp://127.0.0.1:1/VR.zip", temp / "VR.zip"); }),
                HasSubstr("not HTTPS"));
}

} // namespace
} // namespace morvane
