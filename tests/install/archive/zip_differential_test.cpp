// The updater's zip reader against libzip, a second implementation of the format, on the fuzzing seeds
// and regression cases and on generated archives. What matters is what an install would take from an
// archive: the reader may refuse more than libzip does (nothing is then installed), but an archive it
// reads whole must be one libzip reads too (opened with its consistency checks), with the same records,
// names and content.
#include <zip.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "install/archive/zip_archive.h"
#include "install/archive/zip_extract.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_builder.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using testing::build_raw_zip;
using testing::build_zip;
using testing::RawZipEntry;
using testing::TempDir;
using testing::ZipEntry;

struct ReadEntry {
    std::string name;
    std::optional<std::string> content; // none when the entry was refused
};

// An archive as one implementation reads it; `opened` is false when it refused the archive or its
// directory.
struct Reading {
    bool opened = false;
    std::vector<ReadEntry> entries;

    bool read_whole() const
    {
        if (!opened) {
            return false;
        }
        for (const auto& entry : entries) {
            if (!entry.content) {
                return false;
            }
        }
        return true;
    }
};

Reading read_with_updater(const fs::path& archive)
{
    Reading reading;
    try {
        ArchiveDirectory directory(archive);
        ArchiveContent content(archive);
        while (const auto entry = directory.next()) {
            ReadEntry read{entry->name, std::string()};
            if (!entry->names_folder()) {
                try {
                    content.read(*entry, [&](std::string_view piece) { read.content->append(piece); });
                } catch (const std::runtime_error&) {
                    read.content.reset();
                }
            }
            reading.entries.push_back(std::move(read));
        }
        // What an install takes is what extraction writes: it refuses archives whose listing reads
        // (a NUL in a name, two entries on one file) before writing anything.
        const TempDir scratch;
        extract_zip(archive, scratch.path() / "out");
        reading.opened = true;
    } catch (const std::runtime_error&) {
        reading.opened = false;
    }
    return reading;
}

std::optional<std::string> libzip_content(zip_t* archive, zip_uint64_t index)
{
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (file == nullptr) {
        return std::nullopt;
    }
    std::string content;
    char buffer[16384];
    zip_int64_t got = 0;
    while ((got = zip_fread(file, buffer, sizeof buffer)) > 0) {
        content.append(buffer, static_cast<std::size_t>(got));
    }
    const bool failed = got < 0;
    zip_fclose(file);
    return failed ? std::nullopt : std::optional<std::string>(std::move(content));
}

Reading read_with_libzip(const fs::path& path)
{
    Reading reading;
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive == nullptr) {
        return reading;
    }
    reading.opened = true;
    const auto count = zip_get_num_entries(archive, 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        const auto at = static_cast<zip_uint64_t>(index);
        const char* name = zip_get_name(archive, at, ZIP_FL_ENC_GUESS);
        ReadEntry read{name == nullptr ? std::string() : std::string(name), std::string()};
        if (!read.name.ends_with('/')) {
            read.content = libzip_content(archive, at);
        }
        reading.entries.push_back(std::move(read));
    }
    zip_discard(archive);
    return reading;
}

// The disagreements that would change what an install takes from the archive.
void expect_agreement(const fs::path& archive)
{
    const auto ours = read_with_updater(archive);
    const auto theirs = read_with_libzip(archive);
    if (!ours.read_whole()) {
        // Refused: nothing is installed, so names that libzip shows otherwise (a NUL as a space) do not
        // matter. Whatever both did read must still be the same bytes.
        for (std::size_t i = 0; i < ours.entries.size() && i < theirs.entries.size(); ++i) {
            if (ours.entries[i].content && theirs.entries[i].content) {
                EXPECT_TRUE(ours.entries[i].content == theirs.entries[i].content) << "content of entry " << i;
            }
        }
        return;
    }
    ASSERT_TRUE(theirs.opened) << "the updater reads an archive that libzip refuses";
    ASSERT_EQ(ours.entries.size(), theirs.entries.size()) << "the two list different numbers of entries";
    for (std::size_t i = 0; i < ours.entries.size(); ++i) {
        EXPECT_EQ(ours.entries[i].name, theirs.entries[i].name) << "entry " << i;
        EXPECT_TRUE(theirs.entries[i].content.has_value()) << "libzip refuses entry " << i << " that the updater reads";
        EXPECT_TRUE(!theirs.entries[i].content || ours.entries[i].content == theirs.entries[i].content)
            << "content of entry " << i << " (" << ours.entries[i].name << ")";
    }
}

std::vector<fs::path> committed_archives()
{
    std::vector<fs::path> archives;
    for (const char* folder : {MORVANE_FUZZ_DIR "/corpus/zip_extract", MORVANE_FUZZ_DIR "/regressions/zip_extract"}) {
        for (const auto& item : fs::directory_iterator(folder)) {
            archives.push_back(item.path());
        }
    }
    return archives;
}

class CommittedArchive : public ::testing::TestWithParam<fs::path> {};

TEST_P(CommittedArchive, ReadsAsLibzipReadsIt)
{
    expect_agreement(GetParam());
}

INSTANTIATE_TEST_SUITE_P(ZipDifferential, CommittedArchive, ::testing::ValuesIn(committed_archives()),
                         [](const auto& info) {
                             auto name =
                                 info.param.parent_path().filename().string() + "_" + info.param.stem().string();
                             for (auto& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// Names from the pieces package archives are made of, with non-ASCII letters and spaces.
std::string random_name(std::mt19937& random)
{
    static const std::vector<std::string> pieces = {"Morvane",        "natives", "x64",    "re_chunk_000.pak",
                                                    "dinput8.dll",    "Übung",   "日本語", "a b",
                                                    "openvr_api.dll", "v1.2",    "ß"};
    std::string name;
    const int depth = 1 + static_cast<int>(random() % 3);
    for (int level = 0; level < depth; ++level) {
        name += (level ? "/" : "") + pieces[random() % pieces.size()];
    }
    return name;
}

// Text-like bytes that deflate well, or bytes that hardly compress.
std::string random_content(std::mt19937& random)
{
    std::string content(random() % 6000, '\0');
    const bool text_like = random() % 2 == 0;
    for (auto& c : content) {
        c = static_cast<char>(text_like ? 'a' + random() % 4 : random() % 256);
    }
    return content;
}

TEST(ZipDifferential, GeneratedArchivesWrittenByLibzip)
{
    std::mt19937 random(20);
    const TempDir dir;
    for (int round = 0; round < 150; ++round) {
        std::vector<ZipEntry> entries;
        for (int count = static_cast<int>(random() % 6); count > 0; --count) {
            auto name = random_name(random) + std::to_string(entries.size());
            entries.push_back({random() % 5 == 0 ? name + "/" : name, random_content(random)});
            if (entries.back().name.ends_with('/')) {
                entries.back().content.clear();
            }
        }
        SCOPED_TRACE("round " + std::to_string(round));
        const auto archive = dir.write_file("generated.zip", build_zip(entries));
        expect_agreement(archive);
        EXPECT_TRUE(read_with_updater(archive).read_whole());
    }
}

TEST(ZipDifferential, GeneratedArchivesWrittenByteByByte)
{
    std::mt19937 random(21);
    const TempDir dir;
    for (int round = 0; round < 150; ++round) {
        std::vector<RawZipEntry> entries;
        for (int count = 1 + static_cast<int>(random() % 4); count > 0; --count) {
            RawZipEntry entry{random_name(random) + std::to_string(entries.size()), random_content(random)};
            if (random() % 3 == 0) {
                // A legacy name: bytes of code page 437 above 0x7F, without the UTF-8 flag.
                entry.stored_name = "f" + std::to_string(entries.size()) + static_cast<char>(0x80 + random() % 0x80);
                entry.utf8_flag = false;
            }
            entries.push_back(std::move(entry));
        }
        SCOPED_TRACE("round " + std::to_string(round));
        const auto archive = dir.write_file("generated.zip", build_raw_zip(entries, random() % 2 == 0));
        expect_agreement(archive);
        EXPECT_TRUE(read_with_updater(archive).read_whole());
    }
}

} // namespace
} // namespace morvane
