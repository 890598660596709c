// The file digest against published SHA-256 values, on every platform's hashing.
#include "releases/sha256.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace morvane::testing {
namespace {

struct KnownDigest {
    std::string name;
    std::string content;
    std::string sha256;
};

// gtest uses this to print a parameter, so a failure shows the case name instead of a content of a
// million characters.
void PrintTo(const KnownDigest& known, std::ostream* out)
{
    *out << known.name;
}

class Sha256Test : public ::testing::TestWithParam<KnownDigest> {};

TEST_P(Sha256Test, FileDigestIsThePublishedOne)
{
    const TempDir dir;
    // The content goes through a real file, so the test covers reading the file in chunks as well
    // as hashing it.
    EXPECT_EQ(sha256_file_hex(dir.write_file("file", GetParam().content)), GetParam().sha256);
}

// Each case name becomes the test name suffix.
INSTANTIATE_TEST_SUITE_P(
    KnownDigests, Sha256Test,
    ::testing::Values(KnownDigest{"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
                      KnownDigest{"Abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
                      // Many read chunks and a partial last one.
                      KnownDigest{"MillionA", std::string(1'000'000, 'a'),
                                  "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}),
    [](const ::testing::TestParamInfo<KnownDigest>& info) { return info.param.name; });

TEST(Sha256FileTest, MissingFileIsRefusedWithItsName)
{
    const TempDir dir;
    try {
        sha256_file_hex(dir / "missing.zip");
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        // The message must name the missing file so the user can tell which one failed.
        EXPECT_NE(std::string(error.what()).find("missing.zip"), std::string::npos) << error.what();
    }
}

} // namespace
} // namespace morvane::testing
