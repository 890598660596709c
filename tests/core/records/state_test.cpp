/*
 * Tests the state record: normalize_state forces object members "assets" and "installed_assets"
 * and keeps every other member in its place. Missing or unusable files load as the empty record,
 * and saving writes a fixed indented layout. read_state_file flags damaged content. Before the
 * first save overwrites a damaged file, it is kept as state.json.bad, and a save that cannot keep
 * that copy refuses with UserError and leaves the file untouched.
 */
#include "core/records/state.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

#include "core/errors.h"

#include "tests/support/temp_dir.h"

namespace morvane {
namespace {

using testing::TempDir;

// The record that any unusable input normalises to.
const Json EMPTY_STATE = Json{{"assets", Json::object()}, {"installed_assets", Json::object()}};

// Each parameter is a JSON value that is not an object.
class NormalizeNonObject : public ::testing::TestWithParam<Json> {};

TEST_P(NormalizeNonObject, GivesTheEmptyRecord)
{
    // The parameter is copied so normalize_state can change it.
    Json state = GetParam();
    EXPECT_EQ(normalize_state(state), EMPTY_STATE);
    // The argument itself is rewritten, not only the returned value.
    EXPECT_EQ(state, EMPTY_STATE);
}

INSTANTIATE_TEST_SUITE_P(Cases, NormalizeNonObject,
                         ::testing::Values(Json::array({1}), Json(3), Json(nullptr), Json("text"), Json(false)));

TEST(NormalizeState, ReplacesWrongMembersInPlaceAndKeepsTheRest)
{
    // "assets": null and "installed_assets": [] have the wrong type and become {}, while "extra"
    // and "fennick_asset" stay as given.
    Json state = Json::parse(R"({"extra": 1, "assets": null, "installed_assets": [], "fennick_asset": {"x": 2}})");
    Json& result = normalize_state(state);
    // The result is a reference to the argument, not to a copy.
    EXPECT_EQ(&result, &state);
    // The dump order matches the input order, so member order is kept.
    EXPECT_EQ(state.dump(), R"({"extra":1,"assets":{},"installed_assets":{},"fennick_asset":{"x":2}})");
}

TEST(StateFile, FirstSaveWritesTheFourLineDocument)
{
    TempDir dir;
    const auto file = dir / "state.json";
    // A missing file loads as the empty record.
    Json state = load_state(file);
    save_state(state, file);
    const std::string nl(native_newline());
    // The layout uses two-space indent and native newlines, with no newline after the closing
    // brace.
    EXPECT_EQ(testing::read_file(file), "{" + nl + "  \"assets\": {}," + nl + "  \"installed_assets\": {}" + nl + "}");
}

TEST(StateFile, UnknownMembersSurviveLoadAndSaveInTheirPlace)
{
    TempDir dir;
    const auto file = dir.write_file(
        "state.json", R"({"note": "kept", "installed_assets": {"RE4": {"release_tag": "n1"}}, "later": [1.5]})");
    Json state = load_state(file);
    save_state(state, file);
    // "assets" was missing, so it is added after the existing members, which keep their order.
    EXPECT_EQ(load_json_file(file, nullptr).dump(),
              R"({"note":"kept","installed_assets":{"RE4":{"release_tag":"n1"}},"later":[1.5],"assets":{}})");
}

TEST(StateFile, UnusableFilesGiveTheEmptyRecord)
{
    TempDir dir;
    // An empty file, a byte order mark before {}, an array, null and broken JSON all count as
    // unusable.
    for (const char* content : {"", "\xEF\xBB\xBF{}", "[1, 2]", "null", "{broken"}) {
        EXPECT_EQ(load_state(dir.write_file("state.json", content)), EMPTY_STATE) << content;
    }
    EXPECT_EQ(load_state(dir / "missing.json"), EMPTY_STATE);
}

TEST(StateFile, SavingWhereTheFileCannotBeWrittenThrowsAndKeepsTheRecord)
{
    TempDir dir;
    // state.json is a folder with an entry in it, so no file can replace it.
    dir.make_dir("state.json/blocked");
    Json state = Json::object();
    state["installed_assets"]["RE2"] = Json::object();
    EXPECT_THROW(save_state(state, dir / "state.json"), std::filesystem::filesystem_error);
    // A failed save must leave the caller's record intact.
    EXPECT_TRUE(state["installed_assets"].contains("RE2"));
}

struct DamagedCase {
    const char* name;
    std::string content;
};

class DamagedStateFile : public ::testing::TestWithParam<DamagedCase> {};

// An older state.json.bad must be replaced by the current damaged content.
TEST_P(DamagedStateFile, IsKeptBesideItselfBeforeTheFirstSave)
{
    TempDir dir;
    const auto file = dir.write_file("state.json", GetParam().content);
    dir.write_file("state.json.bad", "an older damaged file");

    // read_state_file returns the record together with a damaged flag.
    auto loaded = read_state_file(file);
    EXPECT_TRUE(loaded.damaged);
    EXPECT_EQ(loaded.state, EMPTY_STATE);
    // Changing and saving the record is what triggers keeping the damaged copy.
    loaded.state["installed_assets"]["RE2"] = Json::object();
    save_state(loaded.state, file);

    EXPECT_EQ(damaged_state_copy_path(file), dir / "state.json.bad");
    // The copy holds the exact damaged bytes, not the older copy.
    EXPECT_EQ(testing::read_file(dir / "state.json.bad"), GetParam().content);
    EXPECT_EQ(load_state(file), loaded.state);
}

// The contents: a byte order mark, a byte that is not valid UTF-8, truncated JSON, an array, and
// an empty file.
INSTANTIATE_TEST_SUITE_P(Contents, DamagedStateFile,
                         ::testing::Values(DamagedCase{"ByteOrderMark", "\xEF\xBB\xBF{\"installed_assets\": {}}"},
                                           DamagedCase{"NotUtf8", "{\"note\": \"caf\xE9\"}"},
                                           DamagedCase{"CutShort", "{\"installed_assets\": {\"RE4\": {"},
                                           DamagedCase{"NotAnObject", "[1, 2]"}, DamagedCase{"Empty", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StateFile, AMissingOrUsableFileIsNotDamagedAndLeavesNoCopy)
{
    TempDir dir;
    const auto file = dir / "state.json";
    for (int run = 0; run < 2; ++run) { // first without a file, then with the one just saved
        auto loaded = read_state_file(file);
        EXPECT_FALSE(loaded.damaged);
        save_state(loaded.state, file);
    }
    // No copy is made when the file was missing or readable.
    EXPECT_FALSE(std::filesystem::exists(dir / "state.json.bad"));
}

// The copy cannot be written while a folder with contents stands where it would go.
TEST(StateFile, ADamagedFileThatCannotBeKeptIsNeverOverwritten)
{
    TempDir dir;
    const auto file = dir.write_file("state.json", "{broken");
    // A folder with contents at the copy's path cannot be replaced.
    dir.write_file("state.json.bad/keep.txt", "x");
    Json state = load_state(file);

    // The cause in parentheses varies by platform, so only the text before and after it is
    // matched.
    const std::string sentence_start = "The state file " + file.string() +
                                       " could not be read and could not be kept as " +
                                       (dir / "state.json.bad").string() + " (";
    // A direct keep and a save must both refuse in the same words.
    for (const auto& attempt : {std::function<void()>([&] { keep_damaged_state_file(file); }),
                                std::function<void()>([&] { save_state(state, file); })}) {
        try {
            attempt();
            ADD_FAILURE() << "the damaged file was not protected";
        } catch (const UserError& error) {
            EXPECT_THAT(error.what(), ::testing::StartsWith(sentence_start));
            EXPECT_THAT(error.what(), ::testing::EndsWith("), so it was not overwritten."));
        }
        // After each attempt the damaged content must still be in place.
        EXPECT_EQ(testing::read_file(file), "{broken");
    }
}

#ifndef _WIN32
// Named pipes live in folders only on POSIX systems.
TEST(StateFile, APipeInItsPlaceIsDamagedAndNeverWaitedOn)
{
    TempDir dir;
    const auto file = dir / "state.json";
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);

    // A pipe at the path must be reported as damaged, without reading from it blocking.
    auto loaded = read_state_file(file);
    EXPECT_TRUE(loaded.damaged);
    EXPECT_THROW(save_state(loaded.state, file), UserError);
    // The refused save must leave the pipe where it was.
    EXPECT_TRUE(std::filesystem::is_fifo(file));
}
#endif

} // namespace
} // namespace morvane
