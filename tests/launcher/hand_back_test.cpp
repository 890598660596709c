// The message the updater hands the game back with: what it encodes reads back as the same, and nothing
// but a whole message of this version is taken for one.
#include <gtest/gtest.h>

#include <string>

#include "launcher/hand_back.h"

using namespace morvane;
using namespace std::string_literals;

namespace {

// A HandBack to encode and then decode; PrintTo makes GoogleTest print only the case name.
struct RoundTripCase {
    const char* name;
    HandBack hand_back;
    friend void PrintTo(const RoundTripCase& row, std::ostream* out) { *out << row.name; }
};

class HandBackRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(HandBackRoundTripTest, ReadsBackAsWrittenAndNotWhenCutShort)
{
    const std::string message = encode_hand_back(GetParam().hand_back);
    EXPECT_EQ(decode_hand_back(message), GetParam().hand_back);
    // Every strict prefix of the encoded message, from empty up to one byte short, must decode to
    // nullopt, so a message cut short anywhere is never taken for a whole one.
    for (std::size_t length = 0; length < message.size(); ++length) {
        EXPECT_EQ(decode_hand_back(message.substr(0, length)), std::nullopt) << "cut after " << length << " bytes";
    }
}

// The rows cover a default HandBack, which the row calls Stop, and a program with no override.
// They also cover arguments that are empty, contain '=', read like record names ('argument=x',
// 'end'), hold a newline or UTF-8 bytes, and an override that is present but empty, which must
// read back distinct from no override.
INSTANTIATE_TEST_SUITE_P(Cases, HandBackRoundTripTest,
                         ::testing::Values(RoundTripCase{"Stop", HandBack{}},
                                           RoundTripCase{"ProgramOnly",
                                                         HandBack{true, {"/games/re2.sh"}, std::nullopt}},
                                           RoundTripCase{"OverrideAndAwkwardArguments",
                                                         HandBack{true,
                                                                  {"/games/start game.sh", "", "a=b", "argument=x",
                                                                   "line\nbreak", "end", "\xc3\xa9t\xc3\xa9"},
                                                                  "d3d11=n;dinput8=n,b"}},
                                           RoundTripCase{"EmptyOverride", HandBack{true, {"game"}, ""}}),
                         [](const auto& info) { return info.param.name; });

struct RejectedCase {
    const char* name;
    std::string message;
    friend void PrintTo(const RejectedCase& row, std::ostream* out) { *out << row.name; }
};

class HandBackRejectedTest : public ::testing::TestWithParam<RejectedCase> {};

TEST_P(HandBackRejectedTest, IsNoHandBack)
{
    EXPECT_EQ(decode_hand_back(GetParam().message), std::nullopt);
}

// The s suffix keeps the embedded NUL bytes. The rows reject another version number, an unknown
// action, stop with a record, start with no argument or only an override, an empty program, an
// override after an argument, an unknown record, anything after end, two messages, and a last
// record without its closing NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandBackRejectedTest,
    ::testing::Values(RejectedCase{"Empty", ""}, RejectedCase{"OtherVersion", "morvane-hand-back 2\0stop\0end\0"s},
                      RejectedCase{"UnknownAction", "morvane-hand-back 1\0wait\0end\0"s},
                      RejectedCase{"StopWithAnArgument", "morvane-hand-back 1\0stop\0argument=x\0end\0"s},
                      RejectedCase{"StartWithoutACommand", "morvane-hand-back 1\0start\0end\0"s},
                      RejectedCase{"StartWithOnlyAnOverride", "morvane-hand-back 1\0start\0override=x\0end\0"s},
                      RejectedCase{"EmptyProgram", "morvane-hand-back 1\0start\0argument=\0end\0"s},
                      RejectedCase{"OverrideAfterAnArgument",
                                   "morvane-hand-back 1\0start\0argument=g\0override=x\0end\0"s},
                      RejectedCase{"UnknownRecord", "morvane-hand-back 1\0start\0argument=g\0colour=red\0end\0"s},
                      RejectedCase{"RecordAfterTheEnd", "morvane-hand-back 1\0start\0argument=g\0end\0argument=h\0"s},
                      RejectedCase{"TwoMessages", "morvane-hand-back 1\0stop\0end\0morvane-hand-back 1\0stop\0end\0"s},
                      RejectedCase{"LastRecordUnended", "morvane-hand-back 1\0stop\0end"s}),
    [](const auto& info) { return info.param.name; });

} // namespace
