// The windowed program's standard error stream, forwarded line by line whichever way it is written.
#include "app/platform/error_stream.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

namespace morvane {
namespace {

TEST(ErrorStream, EveryWayOfWritingArrivesAsWholeLines)
{
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::wstring> lines;
    ASSERT_TRUE(forward_standard_error([&](std::wstring_view line) {
        const std::lock_guard lock(mutex);
        lines.emplace_back(line);
        arrived.notify_all();
    }));

    std::fprintf(stderr, "from C: %s\n", "J\xC3\xB6rg \xF0\x9F\x98\x80");
    std::cerr << "from C++ in " << 2 << " parts" << std::endl;
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), "from Win32\r\n", 12, &written, nullptr);
    std::fputs("one line in", stderr);
    std::fputs(" two writes\n", stderr);

    std::unique_lock lock(mutex);
    // A bound for a broken forwarder only; the lines arrive at once.
    arrived.wait_for(lock, std::chrono::seconds(60), [&] { return lines.size() >= 4; });
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"from C: J\u00F6rg \U0001F600", L"from C++ in 2 parts", L"from Win32",
                                                L"one line in two writes"}));
}

TEST(ErrorStream, AStreamRedirectedByTheStarterStaysAsItIs)
{
    const HANDLE before = ::GetStdHandle(STD_ERROR_HANDLE);
    ASSERT_NE(before, nullptr);
    route_standard_error();
    EXPECT_EQ(::GetStdHandle(STD_ERROR_HANDLE), before);
}

} // namespace
} // namespace morvane
