// The per-user state folder on Linux, and the one a program in a Flatpak app's folder shares with that
// app's sandbox.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "cli/state_location.h"
#include "tests/support/temp_dir.h"

using namespace morvane;
using namespace morvane::testing;
namespace fs = std::filesystem;

namespace {

// Sets a variable (or unsets it, for none) for one test, and puts back what was there.
class ScopedVariable {
public:
    // The earlier value is read before anything changes, so the destructor can put it back; an
    // absent variable leaves before_ empty and is unset again.
    ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        if (const char* before = std::getenv(name)) {
            before_ = before;
        }
        set(value);
    }
    ~ScopedVariable() { set(before_); }
    // Copying is deleted so that only one object restores the variable.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void set(const std::optional<std::string>& value)
    {
        value ? ::setenv(name_, value->c_str(), 1) : ::unsetenv(name_);
    }
    // Only the pointer is kept, so the name must outlive the object; the string literals passed
    // here do.
    const char* name_;
    std::optional<std::string> before_;
};

const std::string STEAM_APP = "home/.var/app/com.valvesoftware.Steam";
const std::string PROGRAM_BELOW = "/morvane-nightly-updater/libexec/morvane-nightly-updater";

// Paths below a scratch folder, written "{tmp}/...", so that a row can make the home folder a link.
struct StateCase {
    const char* name;
    // Relative to the scratch root; none unsets HOME.
    std::optional<std::string> home;
    std::optional<std::string> state_home;
    std::string program;
    // None means no state folder is expected.
    std::optional<std::string> expected;
    bool home_is_a_link = false; // HOME names a link to "{tmp}/home", where the program lies
    friend void PrintTo(const StateCase& row, std::ostream* out) { *out << row.name; }
};

class UserStateFolderTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(UserStateFolderTest, IsTheSandboxsOwnForAProgramInItsFolder)
{
    const StateCase& row = GetParam();
    TempDir tmp;
    // The scratch path is resolved first so that expected paths and the program path hold no link
    // of their own, and only a row's "linked home" brings one in.
    const fs::path root = fs::canonical(tmp.path());
    // Turns a row's relative text into a path below root and keeps none as none.
    const auto below_root = [&](const std::optional<std::string>& text) -> std::optional<std::string> {
        return text ? std::optional((root / *text).string()) : std::nullopt;
    };
    // The real home folder exists in every row, even when HOME is unset or names the link.
    fs::create_directories(root / "home");
    if (row.home_is_a_link) {
        // HOME then names "linked home" while the program path goes through "home", so the two
        // share no prefix as written, yet the row still expects the sandbox's folder.
        fs::create_directory_symlink(root / "home", root / "linked home");
    }
    const ScopedVariable home("HOME", below_root(row.home));
    const ScopedVariable state_home("XDG_STATE_HOME", below_root(row.state_home));
    const auto expected = below_root(row.expected);
    EXPECT_EQ(user_state_folder(root / row.program),
              expected ? std::optional(fs::path(*expected)) : std::optional<fs::path>());
}

// In the app's folder the state goes to the sandbox's .local/state even when XDG_STATE_HOME names
// another folder; elsewhere XDG_STATE_HOME or the ~/.local/state default is used. A program
// directly in .var/app, or below .var/applications, is not in an app's folder, and without HOME
// there is no folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserStateFolderTest,
    ::testing::Values(StateCase{"InFlatpakSteamsFolder", "home", std::nullopt, STEAM_APP + PROGRAM_BELOW,
                                STEAM_APP + "/.local/state/morvane-nightly-updater"},
                      StateCase{"InsideItsSandbox", "home", STEAM_APP + "/.local/state", STEAM_APP + PROGRAM_BELOW,
                                STEAM_APP + "/.local/state/morvane-nightly-updater"},
                      StateCase{"OverAnotherStateHome", "home", "elsewhere", STEAM_APP + PROGRAM_BELOW,
                                STEAM_APP + "/.local/state/morvane-nightly-updater"},
                      StateCase{"ThroughALinkedHome", "linked home", std::nullopt, STEAM_APP + PROGRAM_BELOW,
                                STEAM_APP + "/.local/state/morvane-nightly-updater", true},
                      StateCase{"ElsewhereTheStateHome", "home", "elsewhere", "home" + PROGRAM_BELOW,
                                "elsewhere/morvane-nightly-updater"},
                      StateCase{"ElsewhereTheDefault", "home", std::nullopt, "home" + PROGRAM_BELOW,
                                "home/.local/state/morvane-nightly-updater"},
                      StateCase{"DirectlyInTheAppsFolder", "home", std::nullopt,
                                "home/.var/app/morvane-nightly-updater", "home/.local/state/morvane-nightly-updater"},
                      StateCase{"InAFolderNamedLikeTheAppsFolder", "home", std::nullopt,
                                "home/.var/applications/com.valvesoftware.Steam" + PROGRAM_BELOW,
                                "home/.local/state/morvane-nightly-updater"},
                      StateCase{"WithoutAHome", std::nullopt, std::nullopt, STEAM_APP + PROGRAM_BELOW, std::nullopt}),
    [](const auto& info) { return info.param.name; });

} // namespace
