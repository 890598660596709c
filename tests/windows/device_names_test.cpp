// Names that Windows opens as devices in every folder: a file written under such a name never reaches
// the folder, which is why archive entries named so are renamed before they are written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/paths.h"
#include "install/archive/entry_name.h"
#include "install/staging/staging.h"
#include "tests/support/temp_dir.h"

namespace morvane {
namespace {

using testing::read_file;
using testing::TempDir;

class DeviceNames : public ::testing::TestWithParam<const char*> {};

TEST_P(DeviceNames, AreDevicesUntilRenamed)
{
    TempDir dir;
    const auto stored = path_from_utf8(GetParam());
    std::error_code ignored;
    fs::create_directories((dir / stored).parent_path(), ignored);
    // Under its own name the write either fails or vanishes into the device.
    try {
        testing::write_file(dir / stored, "package file");
    } catch (const std::exception&) {
    }
    EXPECT_EQ(list_all_files(dir.path()), PathList{}) << "Windows wrote a file named " << GetParam();

    const auto cleaned = clean_archive_entry_name(GetParam());
    testing::write_file(dir / cleaned, "package file");
    EXPECT_EQ(list_all_files(dir.path()), PathList{path_to_utf8(cleaned)});
    EXPECT_EQ(read_file(dir / cleaned), "package file");
}

INSTANTIATE_TEST_SUITE_P(Names, DeviceNames,
                         ::testing::Values("NUL.txt", "COM1.dll", "aux.ini", "con", "Prn", "bin/LPT9.dat"));

} // namespace
} // namespace morvane
