#include "core/fs/file_lock.h"

#include <gtest/gtest.h>

#include "core/fs/entry_status.h"
#include "tests/support/temp_dir.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;

// The system keeps a lock per opening of the file, so a second opener in this very process stands for
// another program: it is refused while the first holds the lock, and the file goes with the lock.
TEST(FileLock, ASecondHolderIsRefusedUntilTheFirstLetsGo)
{
    testing::TempDir dir;
    const auto path = dir / "folder.lock";
    std::error_code error;
    {
        auto first = FileLock::try_lock(path);
        ASSERT_TRUE(first.has_value());
        EXPECT_FALSE(FileLock::try_lock(path).has_value());
        // Moving the lock keeps it held.
        const FileLock moved(std::move(*first));
        first.reset();
        EXPECT_FALSE(FileLock::try_lock(path).has_value());
    }
    EXPECT_EQ(entry_type(path, error), EntryType::missing);
    EXPECT_TRUE(FileLock::try_lock(path).has_value());
}

TEST(FileLock, ALockFileThatCannotBeCreatedIsAnError)
{
    testing::TempDir dir;
    EXPECT_THROW(FileLock::try_lock(dir / "missing" / "folder.lock"), fs::filesystem_error);
}

} // namespace
} // namespace morvane
