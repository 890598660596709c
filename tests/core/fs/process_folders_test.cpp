/*
 * Tests entering and reading the working folder, and finding the system temporary folder and the
 * running program's own path. The WorkingFolder fixture records the folder when it is built and
 * enters it again in TearDown. That keeps a test that changes the folder from affecting later
 * tests in the same process.
 */
#include "core/fs/process_folders.h"

#include <gtest/gtest.h>

#include "core/fs/entry_status.h"
#include "core/fs/program_path.h"
#include "tests/support/temp_dir.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;

// Puts the test program's working folder back when a test ends.
class WorkingFolder : public ::testing::Test {
protected:
    void TearDown() override
    {
        std::error_code error;
        enter_working_folder(starting_folder_, error);
        EXPECT_FALSE(error) << error.message();
    }

    // Set when the fixture is constructed, before the test body runs, so it holds the folder as it
    // was before any change.
    const fs::path starting_folder_ = working_folder();
};

TEST_F(WorkingFolder, EnteringAFolderMakesRelativePathsNameItsEntries)
{
    testing::TempDir dir;
    dir.write_file("state.json", "{}");
    std::error_code error;
    enter_working_folder(dir.path(), error);
    ASSERT_FALSE(error) << error.message();
    EXPECT_TRUE(same_file(working_folder(error), dir.path(), error));
    EXPECT_TRUE(same_file("state.json", dir / "state.json", error));
    EXPECT_FALSE(error) << error.message();

    // A folder that cannot be entered leaves the working folder as it was.
    enter_working_folder(dir / "missing", error);
    EXPECT_TRUE(error);
    // The working folder is read again without an error code; it must still be the temporary
    // folder after the failed attempt.
    EXPECT_TRUE(same_file(working_folder(), dir.path(), error));
}

TEST(ProcessFolders, TheTemporaryFolderAndTheProgramsOwnFileExist)
{
    std::error_code error;
    EXPECT_TRUE(is_folder(system_temporary_folder(), error));
    const fs::path program = running_program_path(error);
    EXPECT_FALSE(error) << error.message();
    EXPECT_TRUE(program.is_absolute());
    EXPECT_TRUE(is_file(program, error));
    // The overload without an error code must give the same absolute path as the one that reports
    // errors.
    EXPECT_EQ(program, running_program_path());
}

} // namespace
} // namespace morvane
