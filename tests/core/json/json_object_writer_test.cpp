#include "core/json/json_object_writer.h"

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

// The text handed on, piece by piece.
struct WrittenText {
    std::string text;
    std::vector<std::size_t> piece_sizes;

    auto sink()
    {
        return [this](std::string_view piece) {
            text += piece;
            piece_sizes.push_back(piece.size());
        };
    }
};

// Records written member by member are read by the same code as documents written whole, and the
// manifest a player keeps must not change its bytes with the way it was written.
TEST(JsonObjectText, WritesTheTextOfTheSameDocumentWrittenWhole)
{
    const PathList files{"a.dll", "", "caf\xC3\xA9/\"quoted\"\\x.pak", "new\nline"};
    const Json nested = {{"Morvane.zip", "https://example.test/a"}, {"list", {1, 2.5, nullptr}}};

    WrittenText written;
    JsonObjectText text(written.sink());
    text.text("game", "RE2");
    text.list("files", files, same);
    text.list("none", PathList{}, same);
    text.value("nested", nested);
    text.value("empty", Json::object());
    text.value("flag", true);
    text.finish();

    Json whole = Json::object();
    whole["game"] = "RE2";
    whole["files"] = {"a.dll", "", "caf\xC3\xA9/\"quoted\"\\x.pak", "new\nline"};
    whole["none"] = Json::array();
    whole["nested"] = nested;
    whole["empty"] = Json::object();
    whole["flag"] = true;
    EXPECT_EQ(written.text, format_json_document(whole, native_newline()));
}

TEST(JsonObjectText, AnObjectWithoutMembersIsEmpty)
{
    WrittenText written;
    JsonObjectText(written.sink()).finish();
    EXPECT_EQ(written.text, format_json_document(Json::object(), native_newline()));
}

// A list or document of many paths is handed on as it is written, never held whole.
TEST(JsonObjectText, HandsOnLongTextsInPieces)
{
    PathList files;
    Json document = {{"files", Json::array()}};
    for (int i = 0; i < 20000; ++i) {
        const auto path = "natives/x64/part" + std::to_string(i / 100) + "/file" + std::to_string(i) + ".pak";
        files.push_back(path);
        document["files"].push_back(path);
    }
    WrittenText written;
    JsonObjectText text(written.sink());
    text.list("files", files, same);
    text.value("document", document);
    text.finish();

    ASSERT_GT(written.text.size(), 4 * JsonObjectText::PIECE_SIZE);
    for (const auto size : written.piece_sizes) {
        EXPECT_LT(size, JsonObjectText::PIECE_SIZE + 256);
    }
    Json whole = {{"files", document["files"]}, {"document", document}};
    EXPECT_EQ(written.text, format_json_document(whole, native_newline()));
}

} // namespace
} // namespace morvane::testing
