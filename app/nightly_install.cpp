// The "Install" button of each game row and its enabled-state rule.
#include "app/app.h"

namespace morvane {

void App::refresh_install_button_states() {}

void App::on_install_game(const std::string&) {}

}  // namespace morvane
