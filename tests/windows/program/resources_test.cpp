// The resources the program carries, compiled from the program's own resource script into this test
// program: the manifest Windows reads before starting it, the version information and the icon.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace morvane {
namespace {

// Returns the manifest as text, or empty when the program carries none; type 24 is RT_MANIFEST and
// ID 1 is the manifest Windows reads when starting a program. An empty result makes every
// ManifestEntry case fail.
std::string manifest_text()
{
    const HRSRC resource = ::FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    if (resource == nullptr) {
        return {};
    }
    const HGLOBAL loaded = ::LoadResource(nullptr, resource);
    // SizeofResource gives the exact byte count, since the manifest data has no terminating null.
    return std::string(static_cast<const char*>(::LockResource(loaded)), ::SizeofResource(nullptr, resource));
}

// Each parameter is matched as a literal substring, so attribute order and spacing in the resource
// script must be exactly as written.
class ManifestEntry : public ::testing::TestWithParam<const char*> {};

TEST_P(ManifestEntry, IsDeclared)
{
    EXPECT_NE(manifest_text().find(GetParam()), std::string::npos) << manifest_text();
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ManifestEntry,
    ::testing::Values(
        R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)",
        R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)",
        R"(<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>)",
        R"(<activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8</activeCodePage>)"));

// Passes only when the manifest's activeCodePage entry took effect for this process.
TEST(ProgramResources, NarrowSystemTextsAreUtf8)
{
    EXPECT_EQ(::GetACP(), static_cast<UINT>(CP_UTF8));
}

// Reads one string from the version block's string table, or empty when it is missing or has no
// characters.
std::wstring version_text(const std::vector<char>& info, const wchar_t* name)
{
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
    if (!::VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0) {
        return {};
    }
    // The length counts the terminating null, which length - 1 drops: "Morvane Nightly Updater"
    // comes back as 24 and keeps 23 characters.
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

TEST(ProgramResources, VersionInformationCarriesTheProjectVersion)
{
    wchar_t program[MAX_PATH];
    ASSERT_GT(::GetModuleFileNameW(nullptr, program, MAX_PATH), 0u);
    // A size of 0 means the file has no version resource, which the next check turns into a
    // failure.
    std::vector<char> info(::GetFileVersionInfoSizeW(program, nullptr));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(::GetFileVersionInfoW(program, 0, static_cast<DWORD>(info.size()), info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // MAKELONG puts its second argument in the high word: version 1.4.2 gives 0x00010004 here and
    // 0x00020000 below, with the build word 0.
    EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(MAKELONG(MORVANE_VERSION_MINOR, MORVANE_VERSION_MAJOR)));
    EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(MAKELONG(0, MORVANE_VERSION_PATCH)));
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    EXPECT_EQ(version_text(info, L"ProductName"), L"Morvane Nightly Updater");
    EXPECT_EQ(version_text(info, L"FileDescription"), L"Morvane Nightly Updater");
    // Placing L"" before the narrow macro makes the concatenated literal wide.
    EXPECT_EQ(version_text(info, L"ProductVersion"), L"" MORVANE_VERSION);
    EXPECT_EQ(version_text(info, L"FileVersion"), L"" MORVANE_VERSION);
    EXPECT_EQ(version_text(info, L"OriginalFilename"), L"morvane-nightly-updater.exe");
}

TEST(ProgramResources, CarriesTheWindowIcon)
{
    const HRSRC group = ::FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)); // icon group
    ASSERT_NE(group, nullptr);
    // A group icon resource starts with a 6-byte header, so more bytes mean at least one image
    // entry follows.
    EXPECT_GT(::SizeofResource(nullptr, group), 6u); // a header and at least one image
}

} // namespace
} // namespace morvane
