// The state file, which people open in an editor, ends its lines with CR LF on Windows, and one that
// an editor saved with CR LF is read back. (The event log's line ends are checked with its other tests.)
#include <gtest/gtest.h>

#include "core/json/json_document.h"
#include "core/records/state.h"
#include "tests/support/temp_dir.h"

namespace morvane {
namespace {

using testing::read_file;
using testing::TempDir;

TEST(TextFiles, StateFileLinesEndInCrLf)
{
    TempDir dir;
    Json state = Json::object();
    save_state(state, dir / "morvane_updater_state.json");
    EXPECT_EQ(read_file(dir / "morvane_updater_state.json"),
              "{\r\n  \"assets\": {},\r\n  \"installed_assets\": {}\r\n}");
}

TEST(TextFiles, StateFileSavedWithCrLfByAnEditorIsRead)
{
    TempDir dir;
    const auto file =
        dir.write_file("morvane_updater_state.json",
                       "{\r\n  \"assets\": {},\r\n  \"installed_assets\": {\r\n    \"RE2\": null\r\n  }\r\n}\r\n");
    EXPECT_EQ(load_state(file), (Json{{"assets", Json::object()}, {"installed_assets", Json{{"RE2", nullptr}}}}));
}

} // namespace
} // namespace morvane
