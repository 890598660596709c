/*
 * Reads registry string values on Windows. read_string converts the UTF-8 key and value name to
 * UTF-16, opens the key read-only through OpenKey, sizes and reads the value with RegGetValueW,
 * then converts the text back to UTF-8. Any step that fails gives an empty optional, so no error
 * escapes. The reader holds no state, so open_platform_registry hands out a fresh one on each
 * call.
 */
#include "steam/registry.h"

#include <windows.h>

#include <string>

namespace morvane {

namespace {

std::optional<std::wstring> wide_from_utf8(std::string_view text)
{
    // The conversion call fails on a zero-length input, so without this an empty key or value name
    // would be read as invalid.
    if (text.empty()) {
        return std::wstring();
    }
    const int size = static_cast<int>(text.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    // MB_ERR_INVALID_CHARS makes the sizing call fail on any ill-formed UTF-8 sequence, so such
    // text is refused rather than replaced.
    if (length <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
    return wide;
}

std::optional<std::string> utf8_from_wide(std::wstring_view text)
{
    if (text.empty()) {
        return std::string();
    }
    const int size = static_cast<int>(text.size());
    const int length =
        ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return std::nullopt; // a lone surrogate has no UTF-8 form
    }
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

// An open registry key, closed when it goes out of scope.
class OpenKey {
public:
    OpenKey(HKEY hive, const std::wstring& key)
    {
        // handle_ is reset to null on any failure, so the destructor closes only a key that was
        // really opened and read_string can test for it.
        if (::RegOpenKeyExW(hive, key.c_str(), 0, KEY_QUERY_VALUE, &handle_) != ERROR_SUCCESS) {
            handle_ = nullptr;
        }
    }
    ~OpenKey()
    {
        if (handle_ != nullptr) {
            ::RegCloseKey(handle_);
        }
    }
    // Copying is forbidden, so each opened key is closed exactly once.
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;

    HKEY handle() const { return handle_; }

private:
    HKEY handle_ = nullptr;
};

class WindowsRegistryReader : public RegistryReader {
public:
    std::optional<std::string> read_string(RegistryHive hive, std::string_view key,
                                           std::string_view value_name) const override
    {
        const auto wide_key = wide_from_utf8(key);
        const auto name = wide_from_utf8(value_name);
        if (!wide_key || !name) {
            return std::nullopt;
        }
        const OpenKey open_key(hive == RegistryHive::current_user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, *wide_key);
        if (open_key.handle() == nullptr) {
            return std::nullopt;
        }
        // The value may grow between asking for its size and reading it; ask again then.
        for (int attempt = 0; attempt < 3; ++attempt) {
            DWORD size = 0;
            // With no buffer, the call reports the size in bytes, terminator included; a missing
            // value, or one whose type the RRF_RT_REG_SZ flag refuses, ends the read here.
            if (::RegGetValueW(open_key.handle(), nullptr, name->c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
                ERROR_SUCCESS) {
                return std::nullopt;
            }
            // One spare zero-filled character beyond the reported size: a 12-byte value gets 7
            // characters (14 bytes).
            std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
            DWORD capacity = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
            const LSTATUS status = ::RegGetValueW(open_key.handle(), nullptr, name->c_str(), RRF_RT_REG_SZ, nullptr,
                                                  buffer.data(), &capacity);
            if (status == ERROR_MORE_DATA) {
                continue;
            }
            if (status != ERROR_SUCCESS) {
                return std::nullopt;
            }
            // The text ends at the first terminator the registry stored.
            return utf8_from_wide(std::wstring_view(buffer.c_str()));
        }
        // Reached only when the value grew between sizing and reading on all three attempts.
        return std::nullopt;
    }
};

} // namespace

std::unique_ptr<RegistryReader> open_platform_registry()
{
    return std::make_unique<WindowsRegistryReader>();
}

} // namespace morvane
