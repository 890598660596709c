/*
 * Tests the JSON document text and the reading and saving of JSON files. Formatting indents by two
 * spaces, uses the line break it is given and writes only ASCII by escaping everything else.
 * Reading gives an empty result, or a given default, for a file that is missing, unreadable, not
 * strict UTF-8, malformed or nested too deep. Saving replaces the file whole, leaves no other file
 * beside it and keeps the old file when it fails. The UTF-8 check and cleanup helpers are covered
 * too.
 */
#include "core/json/json_document.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "core/json/json_parse.h"
#include "core/utf8.h"
#include "tests/support/temp_dir.h"

namespace morvane {
namespace {

using testing::read_file;
using testing::TempDir;

struct FormatCase {
    const char* name;
    Json value;
    const char* expected;
};

class JsonFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(JsonFormat, WritesTheExactText)
{
    // The line break is passed explicitly so that the expected texts do not depend on the
    // platform.
    EXPECT_EQ(format_json_document(GetParam().value, "\n"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonFormat,
    ::testing::Values(
        FormatCase{"EmptyState", Json{{"assets", Json::object()}, {"installed_assets", Json::object()}},
                   "{\n  \"assets\": {},\n  \"installed_assets\": {}\n}"},
        FormatCase{"NonAsciiAndDelete", Json("caf\xC3\xA9 \x7F"), "\"caf\\u00e9 \\u007f\""},
        FormatCase{"BeyondBmpAsSurrogatePair", Json("\xF0\x9F\x98\x80"), "\"\\ud83d\\ude00\""},
        FormatCase{"EscapesAndSlash", Json("a\"b\\c/d\n\r\t\b\f\x01"), "\"a\\\"b\\\\c/d\\n\\r\\t\\b\\f\\u0001\""},
        FormatCase{"WholeSecondTime", Json(1765782000.0), "1765782000.0"},
        FormatCase{"FractionalTime", Json(1765782000.25), "1765782000.25"},
        FormatCase{"ShortestRoundTrip", Json(0.1), "0.1"},
        FormatCase{"LargeTimeStaysFixed", Json(1e21), "1000000000000000000000.0"},
        FormatCase{"Integer", Json(1048576), "1048576"}, FormatCase{"NegativeInteger", Json(-3), "-3"},
        FormatCase{"Literals", Json::array({true, false, nullptr}), "[\n  true,\n  false,\n  null\n]"},
        FormatCase{"NestedContainers", Json{{"b", Json::array({1, Json::array()})}, {"a", Json{{"x", "y"}}}},
                   "{\n  \"b\": [\n    1,\n    []\n  ],\n  \"a\": {\n    \"x\": \"y\"\n  }\n}"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonFormat, UsesTheGivenLineBreak)
{
    EXPECT_EQ(format_json_document(Json{{"a", 1}, {"b", Json::array({2})}}, "\r\n"),
              "{\r\n  \"a\": 1,\r\n  \"b\": [\r\n    2\r\n  ]\r\n}");
}

TEST(JsonFormat, OutputIsAsciiAndReadsBack)
{
    const Json document{{"folder", "D:\\Spiele\\Gr\xC3\xBC\xC3\x9F"
                                   "e \xF0\x9F\x8E\xAE"},
                        {"t", 1765782000.125}};
    const auto text = format_json_document(document, "\n");
    for (unsigned char c : text) {
        // Every byte of the text must be below 0x80, so it is pure ASCII.
        EXPECT_LT(c, 0x80);
    }
    // Parsing the text must give back an equal document, so escaping the four-byte character and
    // the fractional time loses nothing.
    EXPECT_EQ(Json::parse(text), document);
}

struct UnreadableCase {
    const char* name;
    std::string content;
};

class JsonUnreadable : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(JsonUnreadable, GivesTheDefault)
{
    TempDir dir;
    const auto file = dir.write_file("doc.json", GetParam().content);
    // Without a default the result is an empty optional; with one, the default is returned in its
    // place.
    EXPECT_FALSE(load_json_file(file).has_value());
    EXPECT_EQ(load_json_file(file, Json("fallback")), Json("fallback"));
}

// A byte order mark counts as stray text, and text after a complete document is an error rather
// than being ignored.
INSTANTIATE_TEST_SUITE_P(Cases, JsonUnreadable,
                         ::testing::Values(UnreadableCase{"Empty", ""}, UnreadableCase{"Blank", "  \n"},
                                           UnreadableCase{"ByteOrderMark", "\xEF\xBB\xBF{}"},
                                           UnreadableCase{"InvalidUtf8", "{\"a\": \"\xC3\x28\"}"},
                                           UnreadableCase{"SyntaxError", "{\"a\": }"},
                                           UnreadableCase{"TextAfterDocument", "{} {}"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JsonRead, RefusesDocumentsNestedDeeperThanTheLimit)
{
    // nested(3) gives "[[[]]]": depth opening brackets followed by as many closing ones.
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    TempDir dir;
    EXPECT_TRUE(load_json_file(dir.write_file("limit.json", nested(MAX_JSON_NESTING))).has_value());
    EXPECT_FALSE(load_json_file(dir.write_file("deeper.json", nested(MAX_JSON_NESTING + 1))).has_value());
    // A document 200000 levels deep must be refused just like the one a single level past the
    // limit.
    EXPECT_FALSE(load_json_file(dir.write_file("hostile.json", "{\"x\": " + nested(200000) + "}")).has_value());

    // Brackets inside texts, escaped quotes among them, are not nesting.
    const std::string in_text = "{\"a\": \"\\\"" + nested(MAX_JSON_NESTING + 1) + "\"}";
    // The text opens with an escaped quote. A depth count that scanned raw brackets and took that
    // quote as the end of the string would count the brackets that follow. Instead the whole run
    // comes back as the value of "a".
    EXPECT_EQ(load_json_file(dir.write_file("text.json", in_text), nullptr)["a"], "\"" + nested(MAX_JSON_NESTING + 1));
}

TEST(JsonRead, MissingFileAndFolderGiveTheDefault)
{
    TempDir dir;
    EXPECT_FALSE(load_json_file(dir / "missing.json").has_value());
    // A folder at the path is treated like an unreadable file.
    EXPECT_FALSE(load_json_file(dir.path()).has_value());
}

TEST(JsonRead, AcceptsAnyDocumentCrLfAndTakesTheLastRepeatedKey)
{
    TempDir dir;
    EXPECT_EQ(load_json_file(dir.write_file("a.json", "[1, 2]")), Json::array({1, 2}));
    EXPECT_EQ(load_json_file(dir.write_file("n.json", "null")), Json(nullptr));
    // The key k appears twice: its value must be the later one, 2, and the object must still begin
    // with k.
    const auto read = load_json_file(dir.write_file("o.json", "{\r\n \"k\": 1,\r\n \"z\": 0,\r\n \"k\": 2\r\n}\r\n"));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ((*read)["k"], 2);
    EXPECT_EQ(read->begin().key(), "k");
}

TEST(JsonSave, ReplacesTheWholeFileAndLeavesNoTemporaryFile)
{
    TempDir dir;
    // The old content, 4096 bytes, is far longer than the new text, so any leftover tail would
    // show in the comparison below.
    const auto file = dir.write_file("doc.json", std::string(4096, 'x'));
    save_json_file(file, Json{{"a", 1}});
    // Saving uses the platform's line break, unlike the explicit one passed in the format tests.
    EXPECT_EQ(read_file(file), format_json_document(Json{{"a", 1}}, native_newline()));
    // doc.json is the only entry left in the folder, so no temporary file survives the save.
    EXPECT_EQ(testing::snapshot_tree(dir.path()).size(), 1u);
}

#ifndef _WIN32
TEST(JsonSave, NewFilesGetTheUsualPermissions)
{
    TempDir dir;
    // The mask is fixed at 022 so the expected mode is known: owner read and write, group and
    // others read. The previous mask is restored right after.
    const mode_t mask = ::umask(022);
    save_json_file(dir / "doc.json", Json::object());
    ::umask(mask);
    EXPECT_EQ(std::filesystem::status(dir / "doc.json").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read | std::filesystem::perms::others_read);
}
#endif

TEST(JsonSave, FailsWithoutItsFolderAndKeepsTheOldFileWhenItCannotReplaceIt)
{
    TempDir dir;
    // A missing parent folder is not created; the save throws instead.
    EXPECT_THROW(save_json_file(dir / "missing" / "doc.json", Json::object()), std::filesystem::filesystem_error);

    // A folder standing at the target cannot be replaced; nothing else in the folder changes.
    dir.make_dir("taken.json/inner");
    const auto before = testing::snapshot_tree(dir.path());
    EXPECT_THROW(save_json_file(dir / "taken.json", Json::object()), std::filesystem::filesystem_error);
    // An equal snapshot shows the failed save left no temporary file behind and changed nothing.
    EXPECT_EQ(testing::snapshot_tree(dir.path()), before);
}

TEST(Utf8, TellsWellFormedTextAndDropsTheRest)
{
    EXPECT_TRUE(is_valid_utf8("plain \xC3\xA9 \xF0\x9F\x98\x80"));
    // Each entry breaks a different rule of UTF-8 encoding, and each must be refused.
    for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\xFF"}) {
        EXPECT_FALSE(is_valid_utf8(bad)) << bad;
    }
    // The stray byte and the cut-short sequence are removed, while the well-formed sequence
    // between them is kept byte for byte.
    EXPECT_EQ(drop_invalid_utf8("a\xFF"
                                "b\xC3\xA9\xE2\x82"
                                "c"),
              "ab\xC3\xA9"
              "c");
}

} // namespace
} // namespace morvane
