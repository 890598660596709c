/*
 * Exercises github_request and download_file against a LocalHttpServer on the loopback address.
 * Each test sets up routes on that server: JSON, raw bytes, redirects, stalls, slow trickles,
 * status codes or generated bodies. It then makes requests and checks the returned value, the
 * exception message, and the exact headers the server recorded. failure_description turns an
 * expected failure into its message so substring matchers can check it, and it marks a status
 * error or a missing failure as a test failure. Download tests also check that a failed transfer
 * leaves no file at the target path.
 */
#include "releases/http_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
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

// The whole multimap is compared with the recorded headers, so an extra, missing or differently
// valued header on a request fails the test.
Headers github_headers(const LocalHttpServer& server)
{
    return {{"accept", "application/vnd.github+json"},
            {"host", host_header(server)},
            {"user-agent", "Morvane Nightly Updater"},
            {"x-github-api-version", "2022-11-28"}};
}

// Download requests expect no service headers, only a wildcard accept, the host and the same user
// agent.
Headers download_headers(const LocalHttpServer& server)
{
    return {{"accept", "*/*"}, {"host", host_header(server)}, {"user-agent", "Morvane Nightly Updater"}};
}

// The message of the runtime_error (not an HttpStatusError) that `request` throws.
template <class Request> std::string failure_description(Request request)
{
    // The lambda is called inside the try so that every exception it throws is sorted by the catch
    // clauses below.
    try {
        request();
    } catch (const HttpStatusError& error) {
        // Caught before runtime_error so that a status failure is reported as a test failure
        // rather than being returned as a message.
        ADD_FAILURE() << "unexpected HTTP status error " << error.status();
        return {};
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    // Reached only when the request returned normally; the empty result also makes any HasSubstr
    // matcher fail.
    ADD_FAILURE() << "the request did not fail";
    return {};
}

TEST(GithubRequest, SendsExactlyTheServiceHeadersAndParsesTheBody)
{
    LocalHttpServer server;
    server.serve_json("/releases", R"([{"tag_name": "v1", "size": 5}])");

    const Json document = github_request(server.url("/releases"));

    EXPECT_EQ(document, Json::parse(R"([{"tag_name": "v1", "size": 5}])"));
    // Exactly one request must reach the server, so the client makes no retry and no extra call
    // before the real one.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].headers, github_headers(server));
}

TEST(GithubRequest, FollowsRedirectsAndTheFinalResponseDecides)
{
    LocalHttpServer server;
    // The chain passes through a 301 and then a 307, and both must be followed to reach the JSON
    // at /latest.
    server.redirect("/old", server.url("/moved"), 301);
    server.redirect("/moved", server.url("/latest"), 307);
    server.serve_json("/latest", R"({"tag_name": "nightly"})");
    server.redirect("/gone", server.url("/missing"));

    EXPECT_EQ(github_request(server.url("/old"))["tag_name"], "nightly");
    // Every hop of the chain is recorded, and each must carry the same service headers as the
    // first request.
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.headers, github_headers(server)) << request.path;
    }
    try {
        github_request(server.url("/gone"));
        FAIL() << "a redirect to a missing document succeeded";
    } catch (const HttpStatusError& error) {
        // The status comes from the final response after the redirect, not from the redirect
        // itself.
        EXPECT_EQ(error.status(), 404);
    }
}

TEST(GithubRequest, RejectsBodiesThatAreNotStrictUtf8Json)
{
    LocalHttpServer server;
    // A lone 0xE9 byte is Latin-1 text, which is not a valid UTF-8 sequence.
    server.serve_bytes("/latin1", "{\"name\": \"caf\xE9\"}", "application/json");
    server.serve_bytes("/overlong", "{\"name\": \"\xC0\xAF\"}", "application/json");
    server.serve_json("/html", "<html>rate limited</html>");
    server.serve_json("/two-documents", "{} {}");
    server.serve_json("/empty", "");
    // A UTF-8 byte order mark in front of an otherwise valid document must be refused.
    server.serve_json("/byte-order-mark", "\xEF\xBB\xBF{}");
    // The nesting is grammatically valid JSON, so only a depth limit in parsing can make it fail
    // as "not a JSON document".
    server.serve_json("/deeply-nested", std::string(100000, '[') + std::string(100000, ']'));

    EXPECT_THAT(failure_description([&] { github_request(server.url("/latin1")); }), HasSubstr("not valid UTF-8"));
    EXPECT_THAT(failure_description([&] { github_request(server.url("/overlong")); }), HasSubstr("not valid UTF-8"));
    // These bodies are valid UTF-8, so they must fail with the JSON message rather than the UTF-8
    // one.
    for (const char* path : {"/html", "/two-documents", "/empty", "/byte-order-mark", "/deeply-nested"}) {
        EXPECT_THAT(failure_description([&] { github_request(server.url(path)); }), HasSubstr("not a JSON document"))
            << path;
    }
}

// A server that sends nothing, or sends bytes too few to move a transfer forward, is a stalled server.
struct StallCase {
    const char* name;
    // Sets up the "/slow" route on the test's own server before any request is made.
    std::function<void(LocalHttpServer&)> serve;
};

class StalledServer : public ::testing::TestWithParam<StallCase> {};

TEST_P(StalledServer, EndsInATimeoutErrorAndLeavesNoFile)
{
    LocalHttpServer server;
    GetParam().serve(server);
    TempDir temp;

    // The message must name the host, and both entry points must give the same timeout message.
    EXPECT_THAT(failure_description([&] { github_request(server.url("/slow"), SHORT_TIMEOUTS); }),
                HasSubstr("Timed out waiting for 127.0.0.1"));
    EXPECT_THAT(failure_description([&] { download_file(server.url("/slow"), temp / "slow.zip", {}, SHORT_TIMEOUTS); }),
                HasSubstr("Timed out waiting for 127.0.0.1"));
    // A download that times out must not leave a partial file behind.
    EXPECT_FALSE(std::filesystem::exists(temp / "slow.zip"));
}

INSTANTIATE_TEST_SUITE_P(
    Servers, StalledServer,
    ::testing::Values(StallCase{"SilentBeforeTheResponse",
                                [](LocalHttpServer& server) { server.stall("/slow", std::chrono::seconds(30)); }},
                      StallCase{"SilentAfterTheFirstBytes",
                                [](LocalHttpServer& server) {
                                    // The first 100 bytes arrive at once, then the server is
                                    // silent for 30 s, far beyond the 1 s limits.
                                    server.trickle("/slow", std::string(4096, ' '), 100, std::chrono::seconds(30));
                                }},
                      // Two bytes a second would take more than half an hour for these 4 KiB.
                      StallCase{"TwoBytesASecond",
                                [](LocalHttpServer& server) {
                                    // A byte every 500 ms arrives within each 1 s limit, so a
                                    // limit that counted only silence would never fire here; the
                                    // expected timeout shows that too-slow progress also counts as
                                    // a stall.
                                    server.trickle("/slow", std::string(4096, ' '), 1, std::chrono::milliseconds(500));
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HttpClient, UnreachableServerIsAConnectionError)
{
    std::string url;
    {
        // The server is destroyed when this block ends, so nothing listens on its port when the
        // request is made.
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
    // The download reaches the failing status through a redirect, so the code carried is that of
    // the final response.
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
    // No file may appear at the target path when the final status is an error.
    EXPECT_FALSE(std::filesystem::exists(temp / "Morvane.zip"));
}

INSTANTIATE_TEST_SUITE_P(Codes, HttpStatusFailure, ::testing::Values(403, 404, 500));

TEST(DownloadFile, StreamsALargeBodyToDiskThroughRedirects)
{
    // 64 MiB, written below in 64 blocks of 1 MiB each.
    constexpr std::uint64_t SIZE = 64ull * 1024 * 1024;
    TempDir temp;
    const auto source = temp / "source.bin";
    {
        std::ofstream out(source, std::ios::binary);
        std::string block(1024 * 1024, '\0');
        for (std::uint64_t written = 0; written < SIZE; written += block.size()) {
            for (std::size_t i = 0; i < block.size(); ++i) {
                // Each byte mixes the block index with the offset inside the block, so a repeated,
                // skipped or reordered block changes the digest; for block 2 and offset 3, (2 * 31
                // + 3 * 7) & 0xFF is 83.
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
    // A file already at the target path must be replaced by the download; the size and digest
    // checks below would fail if its bytes were kept.
    temp.write_file("Morvane.zip", "an older download");

    std::uint64_t last_received = 0;
    std::optional<std::uint64_t> last_total;
    // A waiting transfer repeats its counts, so they only never go backwards.
    download_file(server.url("/download"), target, [&](std::uint64_t received, std::optional<std::uint64_t> total) {
        EXPECT_GE(received, last_received);
        last_received = received;
        last_total = total;
    });

    EXPECT_EQ(std::filesystem::file_size(target), SIZE);
    EXPECT_EQ(sha256_file_hex(target), sha256_file_hex(source));
    // The last progress call must report every byte and the announced total.
    EXPECT_EQ(last_received, SIZE);
    EXPECT_EQ(last_total, SIZE);
    const auto requests = server.requests();
    // Three requests reach the server: /download, /cdn and the file itself.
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

    // An empty body must still produce a regular file of length zero, not leave the path absent.
    download_file(server.url("/VR.zip"), temp / "VR.zip");

    ASSERT_TRUE(std::filesystem::is_regular_file(temp / "VR.zip"));
    EXPECT_EQ(std::filesystem::file_size(temp / "VR.zip"), 0u);
}

TEST(DownloadFile, StopsAfterTenRedirects)
{
    LocalHttpServer server;
    // The route redirects to itself, so only the redirect limit can end the request.
    server.redirect("/loop", server.url("/loop"));
    TempDir temp;

    EXPECT_THAT(failure_description([&] { download_file(server.url("/loop"), temp / "loop.zip"); }),
                HasSubstr("Too many redirects"));
    // Eleven requests are the first request plus ten followed redirects; the eleventh redirect
    // response is refused.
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

    // Both entry points must refuse the redirect target's scheme with the same message.
    EXPECT_THAT(failure_description([&] { download_file(server.url("/asset"), temp / "asset.zip"); }),
                HasSubstr("not HTTPS"));
    EXPECT_THAT(failure_description([&] { github_request(server.url("/asset")); }), HasSubstr("not HTTPS"));
    EXPECT_FALSE(std::filesystem::exists(temp / "asset.zip"));
}

INSTANTIATE_TEST_SUITE_P(Schemes, RefusedRedirect, ::testing::Values("ftp://127.0.0.1:1/Morvane.zip", "file"));

TEST(HttpClient, RequestsNoSchemeButHttpsAndHttp)
{
    TempDir temp;
    const auto secret = temp.write_file("secret.txt", "{}");

    EXPECT_THAT(failure_description([&] { github_request("file://" + secret.generic_string()); }),
                HasSubstr("not HTTPS"));
    // Nothing is expected to answer on port 1, so the expected message must be the scheme refusal,
    // not a connection error.
    EXPECT_THAT(failure_description([&] { download_file("ftp://127.0.0.1:1/VR.zip", temp / "VR.zip"); }),
                HasSubstr("not HTTPS"));
}

// The port of a server's address, for building other addresses that reach the same server.
std::string port_of(const LocalHttpServer& server)
{
    const auto base = server.base_url();
    return base.substr(base.rfind(':') + 1);
}

struct PlainHttpCase {
    const char* name;
    const char* host; // spliced in front of the server's port
    // Whether plain HTTP to this host must succeed, or must be refused as not HTTPS.
    bool allowed;
};

class PlainHttp : public ::testing::TestWithParam<PlainHttpCase> {};

// 0.0.0.0 reaches this computer on Linux without being a loopback address, so a refusal shows in the
// server's record of requests while no test traffic ever leaves the machine.
TEST_P(PlainHttp, IsSpokenOnlyToLoopbackAddressesAlsoAfterARedirect)
{
    const auto& c = GetParam();
    LocalHttpServer server;
    server.serve_json("/latest", R"({"tag_name": "nightly"})");
    // Reaches the same server through the case's host name, so only the host decides whether the
    // request is allowed.
    const std::string address = std::string("http://") + c.host + ":" + port_of(server) + "/latest";
    // /moved leads to the same address, so a host reached by redirect is checked as well as one
    // given directly.
    server.redirect("/moved", address);
    TempDir temp;

    // Each address is tried directly and through the redirect.
    for (const auto& url : {address, server.url("/moved")}) {
        if (c.allowed) {
            EXPECT_EQ(github_request(url)["tag_name"], "nightly") << url;
            download_file(url, temp / "latest.json");
            EXPECT_EQ(testing::read_file(temp / "latest.json"), R"({"tag_name": "nightly"})");
        } else {
            EXPECT_THAT(failure_description([&] { github_request(url); }), HasSubstr("not HTTPS")) << url;
            EXPECT_THAT(failure_description([&] { download_file(url, temp / "latest.json"); }), HasSubstr("not HTTPS"))
                << url;
            EXPECT_FALSE(std::filesystem::exists(temp / "latest.json"));
        }
    }
    // When allowed, two addresses times two calls put four requests on /latest; when refused, none
    // may arrive, even through the redirect.
    EXPECT_EQ(server.request_count("/latest"), c.allowed ? 4u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Hosts, PlainHttp,
                         ::testing::Values(PlainHttpCase{"LoopbackAddress", "127.0.0.1", true},
                                           PlainHttpCase{"LocalhostName", "localhost", true},
                                           PlainHttpCase{"LocalhostInCapitals", "LOCALHOST", true},
                                           PlainHttpCase{"AnyAddress", "0.0.0.0", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CancelCase {
    const char* name;
    // When the progress callback throws, given the bytes received and whether they are unchanged.
    std::function<bool(std::uint64_t received, bool unchanged)> throw_when;
};

class CancelledDownload : public ::testing::TestWithParam<CancelCase> {};

// An empty type that only this test throws, so EXPECT_THROW shows that the callback's own
// exception came out of download_file rather than a timeout error.
struct Cancelled {};

// The server sends 100 bytes, then nothing for longer than the test waits; only a progress call made
// while nothing arrives can end the transfer before the inactivity limit would.
TEST_P(CancelledDownload, EndsWithTheCallbacksExceptionAndLeavesNoFile)
{
    LocalHttpServer server;
    // After 100 bytes, the server is silent for 60 s.
    server.trickle("/Morvane.zip", std::string(4096, 'z'), 100, std::chrono::seconds(60));
    TempDir temp;
    const auto target = temp / "Morvane.zip";
    // Empty before the first call, so the first call can never count as unchanged.
    std::optional<std::uint64_t> previous;
    const auto progress = [&](std::uint64_t received, std::optional<std::uint64_t>) {
        // A repeated count can only come from a progress call made while no new bytes arrive.
        const bool unchanged = previous == received;
        previous = received;
        if (GetParam().throw_when(received, unchanged)) {
            throw Cancelled{};
        }
    };

    // Cancellation should come well within these 5 s and 50 s limits, so a timeout error instead
    // of Cancelled fails the test.
    EXPECT_THROW(download_file(server.url("/Morvane.zip"), target, progress,
                               HttpTimeouts{std::chrono::seconds(5), std::chrono::seconds(50)}),
                 Cancelled);
    // A download ended by the callback must leave no file at the target path.
    EXPECT_FALSE(std::filesystem::exists(target));
}

INSTANTIATE_TEST_SUITE_P(
    Moments, CancelledDownload,
    ::testing::Values(CancelCase{"AsDataArrives", [](std::uint64_t received, bool) { return received > 0; }},
                      CancelCase{"WhileTheServerIsSilent",
                                 [](std::uint64_t received, bool unchanged) { return received == 100 && unchanged; }}),
    [](const auto& info) { return std::string(info.param.name); });

struct LargeDocumentCase {
    const char* name;
    std::function<void(LocalHttpServer&)> serve;
};

class LargeDocument : public ::testing::TestWithParam<LargeDocumentCase> {};

// Whitespace is valid JSON filler, so only the size limit can refuse these bodies.
TEST_P(LargeDocument, IsRefusedWithoutReadingItAll)
{
    LocalHttpServer server;
    GetParam().serve(server);

    // The message must be the same whether the size was announced or the body has no end.
    EXPECT_THAT(failure_description([&] { github_request(server.url("/releases")); }),
                HasSubstr("The response from 127.0.0.1 is larger than 16 MiB, so it was not read."));
}

INSTANTIATE_TEST_SUITE_P(Bodies, LargeDocument,
                         ::testing::Values(LargeDocumentCase{"AnnouncedOneByteTooLarge",
                                                             [](LocalHttpServer& server) {
                                                                 // One byte over the limit, announced in advance, so
                                                                 // the client can refuse before reading the body.
                                                                 server.serve_generated("/releases",
                                                                                        GITHUB_DOCUMENT_LIMIT + 1, ' ');
                                                             }},
                                           LargeDocumentCase{"EndlessWithoutALength",
                                                             [](LocalHttpServer& server) {
                                                                 // With no length announced and no end, the client
                                                                 // has to stop counting once it passes the limit.
                                                                 server.serve_generated("/releases", std::nullopt, ' ');
                                                             }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GithubRequest, ReadsADocumentOfExactlyTheLimit)
{
    LocalHttpServer server;
    // Exactly GITHUB_DOCUMENT_LIMIT bytes: a body at the limit must still be read.
    std::string document(GITHUB_DOCUMENT_LIMIT, ' ');
    // The first two bytes become "[]" and the rest stays whitespace, so the body is a valid empty
    // array of exactly the limit's size.
    document.replace(0, 2, "[]");
    server.serve_json("/releases", document);

    EXPECT_EQ(github_request(server.url("/releases")), Json::array());
}

} // namespace
} // namespace morvane
