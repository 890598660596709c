/*
 * Checks clean_archive_entry_name on stored archive names. One suite expects a Windows device name
 * in any path component to gain a leading underscore, while near-misses are left alone. The other
 * expects names with control characters to be refused with a RefusedEntryName whose message must
 * match word for word. Results are compared as generic strings, so folders come out separated by
 * forward slashes whichever separator the stored name used.
 */
#include "install/archive/entry_name.h"

#include <string>

#include <gtest/gtest.h>

namespace morvane::testing {
namespace {

struct EntryNameCase {
    const char* label;
    std::string stored_name;
    std::string expected; // generic relative path
};

class EntryNameCleaning : public ::testing::TestWithParam<EntryNameCase> {};

TEST_P(EntryNameCleaning, GivesTheExpectedPath)
{
    // Comparing generic_string keeps each expectation the same on every platform; in
    // FolderComponent the stored backslash therefore appears as a forward slash.
    EXPECT_EQ(clean_archive_entry_name(GetParam().stored_name).generic_string(), GetParam().expected);
}

// Windows opens these names as devices in every folder, whatever extension follows; a file of that
// name would "extract" without anything reaching the disk.
INSTANTIATE_TEST_SUITE_P(DeviceNames, EntryNameCleaning,
                         ::testing::Values(EntryNameCase{"Bare", "CON", "_CON"},
                                           EntryNameCase{"ConsoleInput", "CONIN$", "_CONIN$"},
                                           EntryNameCase{"ConsoleOutputWithExtension", "conout$.txt", "_conout$.txt"},
                                           EntryNameCase{"LowerCaseWithExtension", "nul.txt", "_nul.txt"},
                                           EntryNameCase{"SeveralExtensions", "Aux.tar.gz", "_Aux.tar.gz"},
                                           EntryNameCase{"NumberedInFolder", "bin/COM1.dll", "bin/_COM1.dll"},
                                           EntryNameCase{"LastNumber", "lpt9", "_lpt9"},
                                           EntryNameCase{"FolderComponent", "prn\\x.dll", "_prn/x.dll"},
                                           EntryNameCase{"SpaceBeforeExtension", "con .ini", "_con .ini"},
                                           EntryNameCase{"TrailingDot", "NUL.", "_NUL"},
                                           EntryNameCase{"SuperscriptDigit", "COM\xC2\xB9.txt", "_COM\xC2\xB9.txt"},
                                           EntryNameCase{"NumberZeroIsNoDevice", "COM0.dll", "COM0.dll"},
                                           EntryNameCase{"TwoDigitsIsNoDevice", "LPT10", "LPT10"},
                                           EntryNameCase{"LongerNameIsNoDevice", "console.txt", "console.txt"},
                                           EntryNameCase{"DeviceAsExtensionIsNoDevice", "readme.con", "readme.con"},
                                           EntryNameCase{"ForbiddenCharacterEndsTheDevice", "nul:", "nul_"}),
                         [](const auto& info) { return std::string(info.param.label); });

// reason is the exact what() text, so any change in a refusal's wording breaks these cases.
struct RefusedNameCase {
    const char* label;
    std::string stored_name;
    std::string reason;
};

class EntryNameRefusal : public ::testing::TestWithParam<RefusedNameCase> {};

// A restore point listing such a name could never be used: no cleaning may let one through.
TEST_P(EntryNameRefusal, GivesItsReason)
{
    // A return from cleaning fails the case through ADD_FAILURE. An exception of any other type
    // escapes the catch and fails the test as well.
    try {
        clean_archive_entry_name(GetParam().stored_name);
        ADD_FAILURE() << "cleaned without a refusal";
    } catch (const RefusedEntryName& refusal) {
        EXPECT_EQ(refusal.what(), GetParam().reason);
    }
}

// Nul is built with an explicit length of 7 so the NUL byte and the x after it stay in the string.
// CarriageReturnBeforeATrailingDot expects a refusal even though dropping the trailing dot, as
// TrailingDot shows cleaning does, would leave the control character last.
INSTANTIATE_TEST_SUITE_P(
    ControlCharacters, EntryNameRefusal,
    ::testing::Values(RefusedNameCase{"Nul", std::string("a.dll\0x", 7), "its name holds a NUL character"},
                      RefusedNameCase{"Bell", "bell\x07.txt", "its name holds a control character"},
                      RefusedNameCase{"UnitSeparatorInFolder", "bin\x1F/x.dll", "its name holds a control character"},
                      RefusedNameCase{"Delete", "\x7F", "its name holds a control character"},
                      RefusedNameCase{"CarriageReturnBeforeATrailingDot", "x\r.",
                                      "its name holds a control character"}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace morvane::testing
