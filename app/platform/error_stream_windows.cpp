#include "app/platform/error_stream.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <thread>

namespace morvane {

namespace {

// A line longer than this is passed on in pieces, so that text without line ends still arrives.
constexpr std::size_t LONGEST_LINE = 4096;

std::wstring utf16_from_utf8(std::string_view text)
{
    if (text.empty()) {
        return {};
    }
    // Bytes that are not UTF-8 become replacement characters rather than losing the whole line.
    const int size = static_cast<int>(text.size());
    std::wstring wide(static_cast<std::size_t>(::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0)),
                      L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

void forward_lines(HANDLE read_end, const std::function<void(std::wstring_view)>& sink)
{
    std::string pending;
    char buffer[4096];
    DWORD count = 0;
    while (::ReadFile(read_end, buffer, sizeof buffer, &count, nullptr) && count > 0) {
        pending.append(buffer, count);
        std::size_t start = 0;
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', start)) {
            auto line = std::string_view(pending).substr(start, end - start);
            if (line.ends_with('\r')) {
                line.remove_suffix(1);
            }
            sink(utf16_from_utf8(line));
            start = end + 1;
        }
        pending.erase(0, start);
        if (pending.size() >= LONGEST_LINE) {
            sink(utf16_from_utf8(pending));
            pending.clear();
        }
    }
    if (!pending.empty()) {
        sink(utf16_from_utf8(pending));
    }
    ::CloseHandle(read_end);
}

} // namespace

bool forward_standard_error(std::function<void(std::wstring_view line)> sink)
{
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!::CreatePipe(&read_end, &write_end, nullptr, 0)) {
        return false;
    }
    const int write_descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(write_end), _O_WRONLY);
    if (write_descriptor < 0) {
        ::CloseHandle(read_end);
        ::CloseHandle(write_end);
        return false;
    }
    // A windowed program's C stream has no descriptor at all until it is opened on something, and only
    // then can the pipe take the descriptor's place.
    if ((::_fileno(stderr) < 0 && std::freopen("NUL", "w", stderr) == nullptr) ||
        ::_dup2(write_descriptor, ::_fileno(stderr)) != 0) {
        ::_close(write_descriptor); // closes write_end too
        ::CloseHandle(read_end);
        return false;
    }
    ::_close(write_descriptor);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    ::SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stderr))));
    std::thread(forward_lines, read_end, std::move(sink)).detach();
    return true;
}

void route_standard_error()
{
    // A stream that whoever started the program sent somewhere (a file, a pipe) stays there.
    const HANDLE current = ::GetStdHandle(STD_ERROR_HANDLE);
    if (current != nullptr && current != INVALID_HANDLE_VALUE) {
        return;
    }
    HANDLE console = INVALID_HANDLE_VALUE;
    if (::AttachConsole(ATTACH_PARENT_PROCESS)) {
        console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    }
    forward_standard_error([console](std::wstring_view line) {
        const std::wstring text = std::wstring(line) + L"\r\n";
        ::OutputDebugStringW(text.c_str());
        if (console != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            ::WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        }
    });
}

} // namespace morvane
