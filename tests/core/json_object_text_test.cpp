#include "core/json_object_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/path_list.h"

namespace morvane::testing {
namespace {

std::string_view same(std::string_view text)
{
    return text;
}

// Records written member by member are read by the same code as documents written whole, and the
// manifest a player keeps must not change its bytes with the way it was written.
TEST(JsonObjectText, WritesTheTextOfTheSameDocumentWrittenWhole)
{
    const PathList files{"a.dll", "", "caf\xC3\xA9/\"quoted\"\\x.pak", "new\nline"};
    const Json nested = {{"Morvane.zip", "https://example.test/a"}, {"list", {1, 2.5, nullptr}}};

    JsonObjectText text(0);
    text.text("game", "RE2");
    text.list("files", files, same);
    text.list("none", PathList{}, same);
    text.value("nested", nested);
    text.value("empty", Json::object());
    text.value("flag", true);

    Json whole = Json::object();
    whole["game"] = "RE2";
    whole["files"] = {"a.dll", "", "caf\xC3\xA9/\"quoted\"\\x.pak", "new\nline"};
    whole["none"] = Json::array();
    whole["nested"] = nested;
    whole["empty"] = Json::object();
    whole["flag"] = true;
    EXPECT_EQ(text.take(), format_json_document(whole, native_newline()));
}

TEST(JsonObjectText, AnObjectWithoutMembersIsEmpty)
{
    EXPECT_EQ(JsonObjectText(0).take(), format_json_document(Json::object(), native_newline()));
}

} // namespace
} // namespace morvane::testing
