/*
 * Tests normalize_state and the state file: non-objects become the empty record, wrong-typed
 * members are replaced in place with member order kept, and a missing or unusable file loads as
 * the empty record. Saving writes a fixed layout and, when it fails, leaves the caller's record
 * intact.
 */
#include "core/state.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace morvane {
namespace {

using testing::TempDir;

const Json EMPTY_STATE = Json{{"assets", Json::object()}, {"installed_assets", Json::object()}};

class NormalizeNonObject : public ::testing::TestWithParam<Json> {};

TEST_P(NormalizeNonObject, GivesTheEmptyRecord)
{
    Json state = GetParam();
    // The argument is normalised in place, so it must equal the empty record as well.
    EXPECT_EQ(normalize_state(state), EMPTY_STATE);
    EXPECT_EQ(state, EMPTY_STATE);
}

INSTANTIATE_TEST_SUITE_P(Cases, NormalizeNonObject,
                         ::testing::Values(Json::array({1}), Json(3), Json(nullptr), Json("text"), Json(false)));

TEST(NormalizeState, ReplacesWrongMembersInPlaceAndKeepsTheRest)
{
    // Only the two wrong-typed members change; the other members keep their values and positions.
    Json state = Json::parse(R"({"extra": 1, "assets": null, "installed_assets": [], "fennick_asset": {"x": 2}})");
    Json& result = normalize_state(state);
    // The returned reference is the argument itself.
    EXPECT_EQ(&result, &state);
    EXPECT_EQ(state.dump(), R"({"extra":1,"assets":{},"installed_assets":{},"fennick_asset":{"x":2}})");
}

TEST(StateFile, FirstSaveWritesTheFourLineDocument)
{
    TempDir dir;
    const auto file = dir / "state.json";
    Json state = load_state(file);
    save_state(state, file);
    const std::string nl(native_newline());
    // The layout uses two-space indent and native newlines, with nothing after the closing brace.
    EXPECT_EQ(testing::read_file(file), "{" + nl + "  \"assets\": {}," + nl + "  \"installed_assets\": {}" + nl + "}");
}

TEST(StateFile, UnknownMembersSurviveLoadAndSaveInTheirPlace)
{
    TempDir dir;
    const auto file = dir.write_file(
        "state.json", R"({"note": "kept", "installed_assets": {"RE4": {"release_tag": "n1"}}, "later": [1.5]})");
    Json state = load_state(file);
    save_state(state, file);
    EXPECT_EQ(load_json_file(file, nullptr).dump(),
              R"({"note":"kept","installed_assets":{"RE4":{"release_tag":"n1"}},"later":[1.5],"assets":{}})");
}

TEST(StateFile, UnusableFilesGiveTheEmptyRecord)
{
    TempDir dir;
    // A byte order mark before {} counts as unusable, like empty, array, null or broken JSON.
    for (const char* content : {"", "\xEF\xBB\xBF{}", "[1, 2]", "null", "{broken"}) {
        EXPECT_EQ(load_state(dir.write_file("state.json", content)), EMPTY_STATE) << content;
    }
    EXPECT_EQ(load_state(dir / "missing.json"), EMPTY_STATE);
}

TEST(StateFile, SavingWhereTheFileCannotBeWrittenThrowsAndKeepsTheRecord)
{
    TempDir dir;
    // A non-empty folder at the path makes the save fail with filesystem_error.
    dir.make_dir("state.json/blocked");
    Json state = Json::object();
    state["installed_assets"]["RE2"] = Json::object();
    EXPECT_THROW(save_state(state, dir / "state.json"), std::filesystem::filesystem_error);
    EXPECT_TRUE(state["installed_assets"].contains("RE2"));
}

} // namespace
} // namespace morvane
