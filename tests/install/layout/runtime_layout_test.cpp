/*
 * Checks which runtime DLL choose_runtime_layout makes active for every mix of the two DLLs in the
 * game root and in its Backup folder, and the note it gives. The parameter table lists all sixteen
 * cases. Each row writes only the files it marks present, runs the choice, and compares the active
 * DLL, the inactive DLL and the note. Every case also expects a Backup folder to exist afterwards,
 * even when the row wrote nothing into it.
 */
#include "install/layout/runtime_layout.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace morvane::testing {
namespace {

constexpr const char* VR = "openvr_api.dll";
constexpr const char* XR = "openxr_loader.dll";

const std::string ROOT_VR = "Detected OpenVR in game root.";
const std::string ROOT_XR = "Detected OpenXR in game root.";
const std::string BOTH_KEEP_VR =
    "Both runtime DLLs were in the game root. Kept OpenVR active because OpenXR was already in Backup.";
const std::string BOTH_KEEP_XR =
    "Both runtime DLLs were in the game root. Kept OpenXR active because OpenVR was already in Backup.";
const std::string BOTH_DEFAULT = "Both runtime DLLs were in the game root. Defaulted to OpenVR as the active runtime.";
const std::string NONE_INFER_VR =
    "No runtime DLL was in the game root. Inferred OpenVR as active from the Backup folder.";
const std::string NONE_INFER_XR =
    "No runtime DLL was in the game root. Inferred OpenXR as active from the Backup folder.";
const std::string NONE_DEFAULT = "Could not infer the active runtime cleanly. Defaulted to OpenVR.";

// One row: which of the four files exist, the expected active DLL, and a pointer to the expected
// note, so rows can share the strings.
struct LayoutCase {
    bool root_vr;
    bool root_xr;
    bool backup_vr;
    bool backup_xr;
    const char* active;
    const std::string* note;
};

class RuntimeLayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(RuntimeLayoutTable, ChoosesTheActiveDllFromTheGameFolder)
{
    const auto& row = GetParam();
    TempDir game;
    const std::pair<bool, const char*> files[] = {{row.root_vr, VR},
                                                  {row.root_xr, XR},
                                                  {row.backup_vr, "Backup/openvr_api.dll"},
                                                  {row.backup_xr, "Backup/openxr_loader.dll"}};
    for (const auto& [present, name] : files) {
        if (present) {
            game.write_file(name, "dll");
        }
    }

    const auto layout = choose_runtime_layout(game.path());

    EXPECT_EQ(layout.active_runtime, row.active);
    // The inactive DLL is always the other one of the pair.
    EXPECT_EQ(layout.inactive_runtime, std::string(row.active) == VR ? XR : VR);
    EXPECT_EQ(layout.runtime_note, *row.note);
    EXPECT_TRUE(fs::is_directory(game / "Backup"));
}

// With one DLL in the root, that DLL is active whatever Backup holds. With both in the root, the
// DLL whose copy is already in Backup is the one set aside. With neither in the root, the DLL
// missing from Backup is inferred. Every other case falls back to OpenVR.
INSTANTIATE_TEST_SUITE_P(
    AllSixteenCombinations, RuntimeLayoutTable,
    ::testing::Values(
        // root VR, root XR, Backup VR, Backup XR
        LayoutCase{true, false, false, false, VR, &ROOT_VR}, LayoutCase{true, false, true, false, VR, &ROOT_VR},
        LayoutCase{true, false, false, true, VR, &ROOT_VR}, LayoutCase{true, false, true, true, VR, &ROOT_VR},
        LayoutCase{false, true, false, false, XR, &ROOT_XR}, LayoutCase{false, true, true, false, XR, &ROOT_XR},
        LayoutCase{false, true, false, true, XR, &ROOT_XR}, LayoutCase{false, true, true, true, XR, &ROOT_XR},
        LayoutCase{true, true, false, true, VR, &BOTH_KEEP_VR}, LayoutCase{true, true, true, false, XR, &BOTH_KEEP_XR},
        LayoutCase{true, true, false, false, VR, &BOTH_DEFAULT}, LayoutCase{true, true, true, true, VR, &BOTH_DEFAULT},
        LayoutCase{false, false, false, true, VR, &NONE_INFER_VR},
        LayoutCase{false, false, true, false, XR, &NONE_INFER_XR},
        LayoutCase{false, false, false, false, VR, &NONE_DEFAULT},
        LayoutCase{false, false, true, true, VR, &NONE_DEFAULT}));

TEST(RuntimeLayout, AFolderNamedLikeTheDllCountsAsNoDll)
{
    TempDir game;
    // A directory carrying the DLL's name is not taken as the DLL, so the lone OpenXR file in the
    // root decides.
    game.make_dir(VR);
    game.write_file(XR, "dll");
    EXPECT_EQ(choose_runtime_layout(game.path()).active_runtime, XR);
}

} // namespace
} // namespace morvane::testing
