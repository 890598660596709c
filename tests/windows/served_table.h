// The Windows lane builds no libcurl client: there, the functions of releases/http_client.h answer from
// this in-process table of addresses instead of the network, so the installs run their real download
// path (status failures, files written and removed, digests) without a server.
#pragma once

#include <string>
#include <vector>

namespace morvane::testing {

// What `url` answers from now on: `body` with a success `status`, or only the failure `status`.
void serve_from_table(const std::string& url, std::string body, int status = 200);
// Forgets every address that starts with `prefix`, with the requests made to them.
void forget_table_addresses(const std::string& prefix);
// The addresses starting with `prefix` that were requested, in order.
std::vector<std::string> table_requests(const std::string& prefix);

} // namespace morvane::testing
