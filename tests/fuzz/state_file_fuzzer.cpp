// The state file as the program reads it at start-up and saves it afterwards. Invariants: the record
// read is an object with "assets" and "installed_assets" objects; a file that could be used reads back
// as the same record once saved, and saving that again writes the same bytes; a damaged file is kept,
// byte for byte, as the ".bad" copy before anything is saved over it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/fs/file_read.h"
#include "core/records/state.h"
#include "fuzz_support.h"

using namespace morvane;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto folder = fuzz::scratch_folder() / "state";
    fuzz::reset_folder(folder);
    const auto file = folder / "morvane_updater_state.json";
    const auto bytes = fuzz::as_text(data, size);
    fuzz::write_file(file, bytes);

    auto loaded = read_state_file(file);
    if (!loaded.state.is_object() || !loaded.state["assets"].is_object() ||
        !loaded.state["installed_assets"].is_object()) {
        fuzz::fail("the record read is an object with \"assets\" and \"installed_assets\" objects");
    }
    const auto record = loaded.state;
    save_state(loaded.state, file);
    if (loaded.damaged) {
        if (read_regular_file(damaged_state_copy_path(file)) != std::optional<std::string>(bytes)) {
            fuzz::fail("a damaged state file is kept byte for byte before it is saved over");
        }
    }
    const auto saved = read_regular_file(file);
    const auto reread = read_state_file(file);
    if (reread.damaged || reread.state != record) {
        fuzz::fail("a saved record reads back as the same record", saved.value_or(""));
    }
    auto again = reread.state;
    save_state(again, file);
    if (read_regular_file(file) != saved) {
        fuzz::fail("saving a record read back writes the same bytes");
    }
    return 0;
}
