// The "Restore" button of each game row and its enabled-state rule.
#include "app/app.h"

namespace morvane {

void App::refresh_restore_button_states() {}

void App::on_restore_game(const std::string&) {}

}  // namespace morvane
