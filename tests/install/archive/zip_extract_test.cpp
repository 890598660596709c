#include "install/archive/zip_extract.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/errors.h"
#ifndef _WIN32
#include "tests/support/small_file_system.h"
#endif
#include "tests/support/temp_dir.h"
#include "tests/support/zip_builder.h"

namespace morvane::testing {
namespace {

// Letters in no pattern, so the content deflates to fewer bytes without collapsing to a few.
std::string varied_content(std::size_t size)
{
    std::mt19937 random(20261215);
    std::string content(size, '\0');
    for (char& c : content) {
        c = static_cast<char>('a' + random() % 26);
    }
    return content;
}

// More than one 64 KiB piece is read and unpacked for it, so its checksum must cover every piece.
const std::string LARGE_CONTENT = varied_content(300 * 1024);

struct HostileNameCase {
    const char* label;
    std::string stored_name;
    std::string expected; // generic path below the extraction folder
};

class HostileEntryName : public ::testing::TestWithParam<HostileNameCase> {};

TEST_P(HostileEntryName, StaysBeneathTheExtractionFolder)
{
    TempDir workspace;
    const auto archive = workspace.write_file("archive.zip", build_zip({{GetParam().stored_name, "payload"}}));
    const auto extract_dir = workspace / "a/b/out";

    extract_zip(archive, extract_dir);

    EXPECT_EQ(read_file(extract_dir / GetParam().expected), "payload");
    for (const auto& [rel_path, content] : snapshot_tree(workspace.path())) {
        const bool expected_place =
            rel_path == "archive.zip" || rel_path == "a" || rel_path == "a/b" || rel_path.starts_with("a/b/out");
        EXPECT_TRUE(expected_place) << rel_path;
    }
}

INSTANTIATE_TEST_SUITE_P(ZipExtract, HostileEntryName,
                         ::testing::Values(HostileNameCase{"ParentClimb", "../../x.dll", "x.dll"},
                                           HostileNameCase{"BackslashParentClimb", "..\\..\\sub\\x.dll", "sub/x.dll"},
                                           HostileNameCase{"Absolute", "/x.dll", "x.dll"},
                                           HostileNameCase{"DriveLetter", "C:\\x.dll", "x.dll"},
                                           HostileNameCase{"DriveRelative", "C:x.dll", "x.dll"},
                                           HostileNameCase{"UncPrefix", "\\\\server\\share\\x.dll", "x.dll"},
                                           HostileNameCase{"ForwardUncPrefix", "//server/share/dir/x.dll", "dir/x.dll"},
                                           HostileNameCase{"DotComponents", "a/./b/../c", "a/b/c"},
                                           HostileNameCase{"ManyDots", ".../x.dll", "x.dll"},
                                           HostileNameCase{"ForbiddenCharacters", "ab:c<d>e|f\"g?h*.txt",
                                                           "ab_c_d_e_f_g_h_.txt"},
                                           HostileNameCase{"TrailingDotsAndSpaces", "dir. /x.dll. .", "dir/x.dll"},
                                           HostileNameCase{"DeviceNames", "Aux/NUL.txt", "_Aux/_NUL.txt"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ZipExtract, FolderEntriesCreateTheirFolders)
{
    TempDir workspace;
    const auto archive = workspace.write_file("archive.zip", build_zip({{"dir\\x.txt", LARGE_CONTENT}, {"empty/"}}));
    extract_zip(archive, workspace / "out");
    EXPECT_TRUE(read_file(workspace / "out/dir/x.txt") == LARGE_CONTENT); // deflated, byte for byte
    EXPECT_TRUE(fs::is_directory(workspace / "out/empty"));
}

// Linux compares names byte for byte: names that differ only in case are two files there. (Windows,
// which folds case in every script, refuses them as one target; see CaseFolding.)
TEST(ZipExtract, NamesThatDifferInCaseAreTwoFilesOnCaseSensitiveSystems)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows folds case";
#endif
    TempDir workspace;
    const auto archive = workspace.write_file(
        "archive.zip",
        build_zip({{"\xC3\x84.dll", "upper"}, {"\xC3\xA4.dll", "lower"}, {"X.dll", "X"}, {"x.dll", "x"}}));
    extract_zip(archive, workspace / "out");
    EXPECT_EQ(snapshot_tree(workspace / "out"),
              (std::map<std::string, std::string>{
                  {"X.dll", "X"}, {"x.dll", "x"}, {"\xC3\x84.dll", "upper"}, {"\xC3\xA4.dll", "lower"}}));
}

TEST(ZipExtract, AFolderEntryWhoseNameCleansToNothingCreatesTheExtractionFolder)
{
    TempDir workspace;
    const auto archive = workspace.write_file("archive.zip", build_zip({{"../"}}));
    extract_zip(archive, workspace / "out");
    EXPECT_TRUE(fs::is_directory(workspace / "out"));
    EXPECT_TRUE(fs::is_empty(workspace / "out"));
}

TEST(ZipExtract, FilesCarryExtractionTimeAndNoStoredPermissions)
{
    TempDir workspace;
    ZipEntry entry{"tool", "binary"}; // no ".exe", which alone makes a file executable on Windows
    entry.mtime = 978307200;          // 2001-01-01
    entry.unix_mode = 0100777;
    const auto archive = workspace.write_file("archive.zip", build_zip({entry}));
    const auto before = fs::file_time_type::clock::now() - std::chrono::seconds(5);

    extract_zip(archive, workspace / "out");

    EXPECT_GE(fs::last_write_time(workspace / "out/tool"), before);
    EXPECT_EQ(fs::status(workspace / "out/tool").permissions() & fs::perms::owner_exec, fs::perms::none);
}

struct StoredNameCase {
    const char* label;
    RawZipEntry entry;
    std::string expected; // the file unpacked, as UTF-8
};

class StoredName : public ::testing::TestWithParam<StoredNameCase> {};

TEST_P(StoredName, IsReadAsTheToolThatWroteItMeantIt)
{
    TempDir workspace;
    const auto archive = workspace.write_file("archive.zip", build_raw_zip({GetParam().entry}));
    extract_zip(archive, workspace / "out");
    EXPECT_EQ(snapshot_tree(workspace / "out"), (std::map<std::string, std::string>{{GetParam().expected, "x"}}));
}

// An Info-ZIP Unicode path field: its version, the CRC of the stored name it belongs to, the UTF-8 name.
std::string unicode_path_field(const std::string& for_stored_name, const std::string& utf8_name)
{
    const auto crc = zip_crc(for_stored_name);
    std::string data = "\x01";
    for (int shift = 0; shift < 32; shift += 8) {
        data += static_cast<char>(crc >> shift & 0xFF);
    }
    return extra_field(0x7075, data + utf8_name);
}

// "caf\x82" is "café" in code page 437.
INSTANTIATE_TEST_SUITE_P(
    ZipExtract, StoredName,
    ::testing::Values(StoredNameCase{"MarkedUtf8", {"caf\xC3\xA9.txt", "x", true}, "caf\xC3\xA9.txt"},
                      StoredNameCase{"UnmarkedUtf8", {"caf\xC3\xA9.txt", "x", false}, "caf\xC3\xA9.txt"},
                      StoredNameCase{"CodePage437", {"caf\x82.txt", "x", false}, "caf\xC3\xA9.txt"},
                      StoredNameCase{"UnicodePathField",
                                     {"cafe.txt", "x", false, unicode_path_field("cafe.txt", "caf\xC3\xA9.txt")},
                                     "caf\xC3\xA9.txt"},
                      StoredNameCase{"UnicodePathFieldOfAnotherName",
                                     {"cafe.txt", "x", false, unicode_path_field("other.txt", "caf\xC3\xA9.txt")},
                                     "cafe.txt"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ZipExtract, ReadsZip64Records)
{
    TempDir workspace;
    RawZipEntry deflated{"dir/c.bin", LARGE_CONTENT};
    deflated.deflated = true; // its two sizes differ
    const auto archive = workspace.write_file(
        "archive.zip", build_raw_zip({{"a.txt", "alpha"}, {"dir/", ""}, {"dir/b.txt", "beta"}, deflated}, true));
    extract_zip(archive, workspace / "out");
    EXPECT_TRUE(snapshot_tree(workspace / "out") ==
                (std::map<std::string, std::string>{
                    {"a.txt", "alpha"}, {"dir", "<dir>"}, {"dir/b.txt", "beta"}, {"dir/c.bin", LARGE_CONTENT}}));
}

// The message extract_zip fails with, or "<no error>", followed by the files left in `extract_dir`.
std::string extraction_outcome(const fs::path& archive, const fs::path& extract_dir)
{
    std::string outcome = "<no error>";
    try {
        extract_zip(archive, extract_dir);
    } catch (const std::exception& error) {
        outcome = error.what();
    }
    for (const auto& [rel_path, content] : snapshot_tree(extract_dir)) {
        outcome += "\n" + rel_path + " " + std::to_string(content.size());
    }
    return outcome;
}

TEST(ZipExtract, AnEntryThatInflatesPastItsDeclaredSizeIsCutOffThere)
{
    TempDir workspace;
    const auto bomb = build_zip({{"bomb.bin", std::string(4 * 1024 * 1024, 'z')}, {"after.txt", "later entry"}});
    const auto archive = workspace.write_file("archive.zip", with_declared_sizes(bomb, 1000));

    const auto outcome = extraction_outcome(archive, workspace / "out");

    EXPECT_NE(outcome.find("Could not extract bomb.bin from archive"), std::string::npos) << outcome;
    EXPECT_NE(outcome.find("more than its declared"), std::string::npos) << outcome;
    // Nothing past the declared size reached the disk, and the extraction stopped at that entry.
    EXPECT_TRUE(outcome.ends_with("\nbomb.bin 0")) << outcome;
}

// Entries are unpacked on two threads: a later entry that fails at once must not hide an earlier one
// whose failure takes longer to find.
TEST(ZipExtract, TheFailureReportedIsTheFirstEntrysInTheArchive)
{
    TempDir workspace;
    const auto entries = build_zip({{"bomb.bin", std::string(4 * 1024 * 1024, 'z')}, {"..", "no name once cleaned"}});
    const auto archive = workspace.write_file("archive.zip", with_declared_sizes(entries, 1000));

    const auto outcome = extraction_outcome(archive, workspace / "out");

    EXPECT_TRUE(outcome.starts_with("Could not extract bomb.bin from archive")) << outcome;
}

struct DamagedDirectoryCase {
    const char* label;
    std::string (*make_bytes)();
    const char* reason;
};

void PrintTo(const DamagedDirectoryCase& damage, std::ostream* out)
{
    *out << damage.label;
}

class DamagedDirectory : public ::testing::TestWithParam<DamagedDirectoryCase> {};

TEST_P(DamagedDirectory, FailsBeforeAnythingIsWritten)
{
    TempDir workspace;
    const auto archive = workspace.write_file("archive.zip", GetParam().make_bytes());

    EXPECT_EQ(extraction_outcome(archive, workspace / "out"),
              "Could not open archive " + archive.string() + ": " + GetParam().reason);
}

std::string second_record_signature_broken()
{
    auto bytes = build_raw_zip({{"a.txt", "first"}, {"b.txt", "second"}});
    const auto second_record = bytes.find("PK\x01\x02", bytes.find("PK\x01\x02") + 1);
    if (second_record == std::string::npos) {
        throw std::logic_error("no second directory record");
    }
    bytes[second_record + 2] = 'X';
    return bytes;
}

// A ZIP64 end record that declares far more entries than its directory's bytes can hold.
std::string entry_count_over_declared()
{
    auto bytes = build_raw_zip({{"a.txt", "first"}}, true);
    const auto zip64_end = bytes.find("PK\x06\x06");
    if (zip64_end == std::string::npos) {
        throw std::logic_error("no ZIP64 end record");
    }
    for (const std::size_t count_at : {24, 32}) { // the entries on this disk, and in all
        for (int i = 0; i < 8; ++i) {
            bytes[zip64_end + count_at + static_cast<std::size_t>(i)] =
                static_cast<char>((std::uint64_t{1} << 61) >> (8 * i) & 0xFF);
        }
    }
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(ZipExtract, DamagedDirectory,
                         ::testing::Values(DamagedDirectoryCase{"RecordSignature", second_record_signature_broken,
                                                                "its central directory is damaged"},
                                           DamagedDirectoryCase{"OverDeclaredEntryCount", entry_count_over_declared,
                                                                "its central directory holds fewer records than "
                                                                "its end record declares"}),
                         [](const auto& info) { return std::string(info.param.label); });

struct FalseRecordCase {
    const char* label;
    RawZipEntry entry;
    std::string reason;
};

class FalseRecord : public ::testing::TestWithParam<FalseRecordCase> {};

TEST_P(FalseRecord, FailsTheEntryWithItsReason)
{
    TempDir workspace;
    const auto archive = workspace.write_file("archive.zip", build_raw_zip({GetParam().entry}));
    const auto outcome = extraction_outcome(archive, workspace / "out");
    EXPECT_TRUE(
        outcome.starts_with("Could not extract f.bin from archive " + archive.string() + ": " + GetParam().reason))
        << outcome;
}

INSTANTIATE_TEST_SUITE_P(
    ZipExtract, FalseRecord,
    ::testing::Values(
        FalseRecordCase{"Checksum", {"f.bin", "content", true, "", 0, 0x12345678}, "its data does not match"},
        FalseRecordCase{"Method", {"f.bin", "content", true, "", 12}, "it is compressed by a method"},
        FalseRecordCase{"SizeTooLarge",
                        {"f.bin", "content", true, "", 0, std::nullopt, 9},
                        "it unpacks to less than its declared 9 bytes"},
        FalseRecordCase{"SizeTooSmall",
                        {"f.bin", "content", true, "", 0, std::nullopt, 3},
                        "it unpacks to more than its declared 3 bytes"}),
    [](const auto& info) { return std::string(info.param.label); });

struct HostileArchiveCase {
    const char* label;
    std::string bytes;
    // The refusal after "Could not extract " or "Could not open archive ", with {archive} for its path.
    std::string refusal;
};

class HostileArchive : public ::testing::TestWithParam<HostileArchiveCase> {};

// What no honest archive holds is refused before anything is written.
TEST_P(HostileArchive, IsRefusedBeforeAnythingIsWritten)
{
    TempDir workspace;
    const auto archive = workspace.write_file("archive.zip", GetParam().bytes);
    auto refusal = GetParam().refusal;
    refusal.replace(refusal.find("{archive}"), 9, archive.string());

    EXPECT_EQ(extraction_outcome(archive, workspace / "out"), refusal);
    EXPECT_FALSE(fs::exists(workspace / "out"));
}

// An archive of three stored entries with names long enough that their records could hold a fourth.
std::string three_long_named_entries()
{
    return build_raw_zip({{std::string(60, 'a'), "1"}, {std::string(60, 'b'), "2"}, {std::string(60, 'c'), "3"}});
}

// A symbolic link as Unix tools store one: its content is where it points.
RawZipEntry link_entry(const std::string& name, const std::string& points_to)
{
    return {.stored_name = name, .content = points_to, .unix_mode = 0120777};
}

// The longest name, and path, the system takes, as the refusals give them.
#ifdef _WIN32
const std::string NAME_LIMIT = "255 characters";
const std::string PATH_LIMIT = "32762 characters";
constexpr std::size_t FOLDERS_BEYOND_PATH_LIMIT = 170; // of 200 characters each
#else
const std::string NAME_LIMIT = "255 bytes";
const std::string PATH_LIMIT = "4095 bytes";
constexpr std::size_t FOLDERS_BEYOND_PATH_LIMIT = 21;
#endif

std::string path_beyond_the_limit()
{
    std::string name;
    for (std::size_t folder = 0; folder < FOLDERS_BEYOND_PATH_LIMIT; ++folder) {
        name += std::string(200, 'd') + "/";
    }
    return name + "x.dll";
}

// The archive after `prefix`, the way a self-extracting program carries one. With `offsets_count_it`,
// every offset the archive records is moved by the prefix's length, as tools that make such programs do.
std::string after_other_data(const std::string& prefix, std::string archive, bool offsets_count_it)
{
    const auto add_prefix_at = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i) {
            value = value << 8 | static_cast<unsigned char>(archive[at + static_cast<std::size_t>(i)]);
        }
        value += static_cast<std::uint32_t>(prefix.size());
        for (int i = 0; i < 4; ++i) {
            archive[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xFF);
        }
    };
    if (offsets_count_it) {
        for (auto record = archive.find("PK\x01\x02"); record != std::string::npos;
             record = archive.find("PK\x01\x02", record + 1)) {
            add_prefix_at(record + 42); // the local header's offset
        }
        add_prefix_at(archive.rfind("PK\x05\x06") + 16); // the directory's offset
    }
    return prefix + archive;
}

const std::string SELF_EXTRACTOR = "#!/bin/sh\necho unpacking...\nexit 0\n";

INSTANTIATE_TEST_SUITE_P(
    ZipExtract, HostileArchive,
    ::testing::Values(
        // The system cuts a name at a NUL: both entries would be written to "x", by two threads at once.
        HostileArchiveCase{
            "NulInName",
            build_raw_zip({{std::string("x\0a", 3), std::string(4096, 'A')}, {std::string("x\0b", 3), "B"}}),
            "Could not extract x\\u0000a from archive {archive}: its name holds a NUL character"},
        HostileArchiveCase{"SameNameTwice", build_zip({{"dir\\x.txt", "first"}, {"dir/x.txt", "second"}}),
                           "Could not extract dir/x.txt from archive {archive}: it would be written to the same file "
                           "as dir\\x.txt"},
        HostileArchiveCase{"SameNameOnceCleaned", build_zip({{"x.dll", "first"}, {"./x.dll. ", "second"}}),
                           "Could not extract ./x.dll.  from archive {archive}: it would be written to the same "
                           "file as x.dll"},
        HostileArchiveCase{"LocalHeaderNamesAnotherFile",
                           build_raw_zip({{"a.txt", "a"}, {"b.txt", "b", true, "", 0, {}, {}, "../b.txt"}}),
                           "Could not extract b.txt from archive {archive}: its local header names another file"},
        HostileArchiveCase{"LocalHeaderNamesAnotherFileOfTheSameLength",
                           build_raw_zip({{"a.txt", "a"}, {"b.txt", "b", true, "", 0, {}, {}, "c.txt"}}),
                           "Could not extract b.txt from archive {archive}: its local header names another file"},
        // Restores and recovery refuse a recorded path with a control character: an install that wrote
        // one could never be undone.
        HostileArchiveCase{
            "TabInName", build_raw_zip({{"ok.txt", "ok"}, {"a\tb.txt", "x"}}),
            "Could not extract a\\u0009b.txt from archive {archive}: its name holds a control character"},
        HostileArchiveCase{"NewlineInFolderName", build_raw_zip({{"dir\nname/x.txt", "x"}}),
                           "Could not extract dir\\u000Aname/x.txt from archive {archive}: its name holds a control "
                           "character"},
        HostileArchiveCase{"StartOfHeadingInFolderEntry", build_raw_zip({{"bin\x01/", ""}}),
                           "Could not extract bin\\u0001/ from archive {archive}: its name holds a control character"},
        HostileArchiveCase{"DeleteInName", build_raw_zip({{"x\x7F.dll", "x"}}),
                           "Could not extract x\\u007F.dll from archive {archive}: its name holds a control character"},
        HostileArchiveCase{"NameLongerThanTheSystemTakes",
                           build_raw_zip({{"bin/" + std::string(300, 'n') + ".dll", "x"}}),
                           "Could not extract bin/" + std::string(300, 'n') +
                               ".dll from archive {archive}: its name "
                               "holds a part longer than the " +
                               NAME_LIMIT + " a file or folder name may have"},
        HostileArchiveCase{"PathLongerThanTheSystemTakes", build_raw_zip({{path_beyond_the_limit(), "x"}}),
                           "Could not extract " + path_beyond_the_limit() +
                               " from archive {archive}: its name, in "
                               "the folder it is unpacked to, is longer than the " +
                               PATH_LIMIT + " a path may have"},
        // A link is unpacked as a file holding where it points; what the package writes through it
        // would otherwise fail with the system's "File exists".
        HostileArchiveCase{"WriteThroughALink",
                           build_raw_zip({link_entry("natives", "../../outside"), {"natives/x64/a.pak", "x"}}),
                           "Could not extract natives/x64/a.pak from archive {archive}: natives is a link; the "
                           "package may not write through it"},
        HostileArchiveCase{"WriteThroughALinkListedLater",
                           build_raw_zip({{"natives/x64/", ""}, {"other.txt", "o"}, link_entry("natives", "/")}),
                           "Could not extract natives/x64/ from archive {archive}: natives is a link; the package may "
                           "not write through it"},
        HostileArchiveCase{"WriteBelowAFile", build_raw_zip({{"a.dll", "file"}, {"a.dll/b.dll", "x"}}),
                           "Could not extract a.dll/b.dll from archive {archive}: it needs a folder where the archive "
                           "has the file a.dll"},
        HostileArchiveCase{"OtherDataBefore", after_other_data(SELF_EXTRACTOR, build_raw_zip({{"a.txt", "a"}}), false),
                           "Could not open archive {archive}: it begins after 35 bytes of other data (a "
                           "self-extracting program, say) that its offsets do not count"},
        HostileArchiveCase{"OtherDataBeforeZip64",
                           SELF_EXTRACTOR + build_raw_zip({{"a.txt", "a"}, {"b.txt", "b"}}, true),
                           "Could not open archive {archive}: it begins after 35 bytes of other data (a "
                           "self-extracting program, say) that its offsets do not count"},
        // Each further record of the same data would unpack it once more.
        HostileArchiveCase{"RecordsSharingData",
                           build_raw_zip({{"big.bin", std::string(4096, 'z')},
                                          {"big.bin", "", true, "", 0, {}, {}, {}, 0},
                                          {"big.bin", "", true, "", 0, {}, {}, {}, 0}}),
                           "Could not extract big.bin from archive {archive}: its data overlaps that of big.bin"},
        HostileArchiveCase{
            "MoreRecordsThanDeclared",
            with_declared_entry_count(build_raw_zip({{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}}), 2),
            "Could not open archive {archive}: its central directory holds more records than its end "
            "record declares"},
        HostileArchiveCase{"FewerRecordsThanDeclared",
                           with_declared_entry_count(build_raw_zip({{"a.txt", "a"}, {"b.txt", "b"}}), 3),
                           "Could not open archive {archive}: its central directory holds fewer records than its end "
                           "record declares"},
        HostileArchiveCase{"FewerRecordsThanDeclaredInRoomForMore",
                           with_declared_entry_count(three_long_named_entries(), 4),
                           "Could not open archive {archive}: its central directory holds fewer records than its end "
                           "record declares"}),
    [](const auto& info) { return std::string(info.param.label); });

// The archive with bytes of no record between its central directory and its end record, its offsets
// still right. They are as many as the first record's, so that a record also starts that far into the
// directory: the directory's place is not to be guessed from its end.
std::string with_bytes_before_end_record(std::string archive)
{
    const auto directory = archive.find("PK\x01\x02");
    const auto second_record = archive.find("PK\x01\x02", directory + 1);
    return archive.insert(archive.rfind("PK\x05\x06"), std::string(second_record - directory, '-'));
}

class OtherBytesAround : public ::testing::TestWithParam<std::string (*)()> {};

// Offsets that count the bytes around the archive are right: its entries are found where they say.
TEST_P(OtherBytesAround, LeaveAnArchiveWhoseOffsetsCountThemReadable)
{
    TempDir workspace;
    const auto archive = workspace.write_file("archive.zip", GetParam()());
    extract_zip(archive, workspace / "out");
    EXPECT_EQ(snapshot_tree(workspace / "out"),
              (std::map<std::string, std::string>{{"a.txt", "alpha"}, {"b.txt", "beta"}}));
}

INSTANTIATE_TEST_SUITE_P(
    ZipExtract, OtherBytesAround,
    ::testing::Values(
        [] {
            return after_other_data(SELF_EXTRACTOR, build_raw_zip({{"a.txt", "alpha"}, {"b.txt", "beta"}}), true);
        },
        [] {
            return with_bytes_before_end_record(build_raw_zip({{"a.txt", "alpha"}, {"b.txt", "beta"}}));
        }));

#ifndef _WIN32 // the small file system is a tmpfs in a Linux mount namespace
class ZipExtractOnSmallDisk : public ::testing::Test {
protected:
    // The outcome of unpacking `entries` onto a file system of `size_bytes`.
    std::string extract_onto_small_disk(const std::vector<ZipEntry>& entries, std::size_t size_bytes)
    {
        const auto archive = workspace_.write_file("archive.zip", build_zip(entries));
        const auto disk = workspace_.make_dir("disk");
        const auto outcome =
            run_on_small_file_system(disk, size_bytes, [&] { return extraction_outcome(archive, disk / "out"); });
        if (!outcome) {
            ADD_FAILURE() << "this system cannot mount a small file system without privileges";
            return {};
        }
        return *outcome;
    }

    TempDir workspace_;
};

TEST_F(ZipExtractOnSmallDisk, RefusesBeforeWritingWhenTheDeclaredSizeDoesNotFit)
{
    const auto outcome =
        extract_onto_small_disk({{"small.txt", "fits"}, {"big.bin", std::string(1024 * 1024, '\0')}}, 256 * 1024);
    EXPECT_EQ(outcome, "There is not enough free disk space in " + (workspace_ / "disk").string() +
                           ": 1.0 MB are needed, but only 256.0 KB are free.");
}

TEST_F(ZipExtractOnSmallDisk, StopsAtTheFirstFailedWrite)
{
    // Each file takes a whole 4 KB page, so 40 files of 100 bytes (4,000 bytes declared) overflow 64 KB.
    std::vector<ZipEntry> entries;
    for (int i = 10; i < 50; ++i) {
        entries.push_back({"file" + std::to_string(i) + ".txt", std::string(100, 'x')});
    }
    const auto outcome = extract_onto_small_disk(entries, 64 * 1024);

    EXPECT_TRUE(outcome.starts_with("filesystem error: cannot write extracted file: No space left on device ["))
        << outcome;
    // Files up to the failing one were written, none after it.
    const auto written_files = std::count(outcome.begin(), outcome.end(), '\n');
    EXPECT_GT(written_files, 5);
    EXPECT_LT(written_files, 20);
    EXPECT_EQ(outcome.find("file49.txt"), std::string::npos) << outcome;
}
#endif

} // namespace
} // namespace morvane::testing
