// The file an atomic write fills beside its target is known by its name alone on every platform, so
// recovery can remove what a killed writer left.
#include <gtest/gtest.h>

#include "core/fs/temporary_file.h"
#include "tests/support/temp_dir.h"

using namespace morvane;
using namespace morvane::testing;

TEST(TemporaryFile, ItsNameIsKnownAsATemporaryOne)
{
    TempDir tmp;
    const TemporaryFile file(tmp.path() / "manifest.json");
    EXPECT_EQ(file.path().parent_path(), tmp.path());
    EXPECT_TRUE(is_temporary_file_name(file.path().filename())) << file.path();
}

TEST(TemporaryFile, OtherNamesAreNotTemporaryOnes)
{
    for (const char* name : {"manifest.json", "transaction.json", ".tmp", "latest", "notes.tmp", ".hidden"}) {
        EXPECT_FALSE(is_temporary_file_name(name)) << name;
    }
}
