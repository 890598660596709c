/*
 * Checks fold_case on pairs of names. Each pair is expected to fold to one string exactly when it
 * is marked same. Each pair runs as its own test case, named by its label. A separate test checks
 * that bytes which are not UTF-8 pass through.
 */
#include "install/archive/case_folding.h"

#include <string>

#include <gtest/gtest.h>

namespace morvane::testing {
namespace {

// One pair of names and whether they must fold alike; label becomes the test-name suffix, so it
// may hold only letters, digits and underscores.
struct FoldCase {
    const char* label;
    std::string left;
    std::string right;
    bool same;
};

class CaseFolding : public ::testing::TestWithParam<FoldCase> {};

// Windows sees two names that fold alike as one file.
TEST_P(CaseFolding, FoldsNamesWindowsTakesForOne)
{
    // Only whether the two folded strings meet is checked, not what either becomes, so any
    // canonical form fold_case picks will pass.
    EXPECT_EQ(fold_case(GetParam().left) == fold_case(GetParam().right), GetParam().same);
}

// The false cases guard against folding too far: CapitalSharpS and NoFoldingForSs together require
// one-to-one folding that never expands a letter into two.
INSTANTIATE_TEST_SUITE_P(Names, CaseFolding,
                         ::testing::Values(FoldCase{"Ascii", "Bin/X.DLL", "bin/x.dll", true},
                                           FoldCase{"Umlaut", "\xC3\x84.dll", "\xC3\xA4.dll", true},
                                           FoldCase{"GreekFinalSigma", "\xCE\xA3", "\xCF\x82", true},
                                           FoldCase{"Cyrillic", "\xD0\x96", "\xD0\xB6", true},
                                           FoldCase{"KelvinSign", "\xE2\x84\xAA", "k", true},
                                           FoldCase{"CapitalSharpS", "\xE1\xBA\x9E", "\xC3\x9F",
                                                    true}, // simple folding, not "ss"
                                           FoldCase{"Deseret", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", true},
                                           FoldCase{"EveryOtherInARun", "\xC4\x80\xC4\x82", "\xC4\x81\xC4\x83", true},
                                           // NTFS upper-cases the dotless i to I, like i.
                                           FoldCase{"DotlessI", "\xC4\xB1.dll", "I.DLL", true},
                                           FoldCase{"DottedCapitalI", "\xC4\xB0", "i", false},
                                           FoldCase{"NoFoldingForSs", "\xC3\x9F", "ss", false},
                                           FoldCase{"DifferentLetters", "\xC3\xA4.dll", "a.dll", false},
                                           FoldCase{"NeighbourOfARun", "\xC4\x81", "\xC4\x82", false}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(CaseFoldingText, KeepsBytesThatAreNotUtf8)
{
    // The A still folds while the stray bytes after it come out unchanged, so a bad sequence
    // neither stops folding nor is replaced.
    EXPECT_EQ(fold_case("A\xFF\xC3"), std::string("a\xFF\xC3"));
}

} // namespace
} // namespace morvane::testing
