/*
 * Loads, normalises and saves the state record without keeping a damaged file: load_state falls
 * back to an empty object on any read failure, and normalize_state turns a non-object into {}.
 */
#include "core/state.h"

namespace morvane {

Json& normalize_state(Json& state)
{
    if (!state.is_object()) {
        state = Json::object();
    }
    for (const char* member : {"assets", "installed_assets"}) {
        if (!state.contains(member) || !state[member].is_object()) {
            state[member] = Json::object();
        }
    }
    return state;
}

Json load_state(const std::filesystem::path& file)
{
    auto state = load_json_file(file, Json::object());
    normalize_state(state);
    return state;
}

void save_state(Json& state, const std::filesystem::path& file)
{
    save_json_file(file, normalize_state(state));
}

} // namespace morvane
