/*
 * Windows folder calls built on one FindFirstFileExW walk, which list_folder and is_empty_folder
 * share, plus CreateDirectoryW with a check that tells an existing folder from another entry in
 * its way.
 */
#include "core/fs/folders.h"

#include <windows.h>

#include "core/fs/system_path.h"
#include "core/fs/windows_file_codes.h"

namespace morvane {

namespace fs = std::filesystem;

namespace {

// Search handles are closed with FindClose, not CloseHandle, hence their own owner type.
class FindHandle {
public:
    explicit FindHandle(HANDLE handle) : handle_(handle) {}
    ~FindHandle()
    {
        if (handle_ != INVALID_HANDLE_VALUE) {
            ::FindClose(handle_);
        }
    }
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;

    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

EntryType type_of(const WIN32_FIND_DATAW& found)
{
    // dwReserved0 holds the reparse tag only when the reparse-point attribute is set, so it is
    // read only then.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && is_link_tag(found.dwReserved0)) {
        return EntryType::link;
    }
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryType::folder : EntryType::file;
}

bool is_dot_entry(const wchar_t* name)
{
    // Only the exact names "." and ".." match; ".git" or "..x" are real entries.
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// Calls `visit` with each entry of `folder` until it returns false.
template <typename Visit> void visit_entries(const fs::path& folder, std::error_code& error, Visit&& visit)
{
    error.clear();
    WIN32_FIND_DATAW found{};
    const FindHandle search(::FindFirstFileExW((system_path(folder) / L"*").c_str(), FindExInfoBasic, &found,
                                               FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (search.get() == INVALID_HANDLE_VALUE) {
        error = last_error();
        return;
    }
    // The first entry arrives with FindFirstFileExW itself, so the loop visits an entry before it
    // asks for the next one.
    do {
        if (!is_dot_entry(found.cFileName) && !visit(found)) {
            return;
        }
    } while (::FindNextFileW(search.get(), &found));
    // FindNextFileW failing with ERROR_NO_MORE_FILES is the normal end; a visitor's early stop
    // returns above with the error left clear.
    if (::GetLastError() != ERROR_NO_MORE_FILES) {
        error = last_error();
    }
}

} // namespace

std::vector<FolderEntry> list_folder(const fs::path& folder, std::error_code& error)
{
    std::vector<FolderEntry> entries;
    visit_entries(folder, error, [&](const WIN32_FIND_DATAW& found) {
        entries.push_back({fs::path(found.cFileName), type_of(found)});
        return true;
    });
    return entries;
}

bool is_empty_folder(const fs::path& folder, std::error_code& error)
{
    bool empty = true;
    // The assignment yields false, so the walk stops at the first real entry.
    visit_entries(folder, error, [&](const WIN32_FIND_DATAW&) { return empty = false; });
    return empty && !error;
}

bool create_folder(const fs::path& folder)
{
    if (::CreateDirectoryW(system_path(folder).c_str(), nullptr)) {
        return true;
    }
    const auto error = last_error();
    std::error_code type_error;
    // CreateDirectoryW reports ERROR_ALREADY_EXISTS for a file in the way too, so only a folder at
    // the path counts as already made; the error is taken before is_folder can change it.
    if (error.value() == ERROR_ALREADY_EXISTS && is_folder(folder, type_error)) {
        return false;
    }
    throw fs::filesystem_error("cannot create directory", folder, error);
}

} // namespace morvane
