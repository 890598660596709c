// What the window's nightly and renderer commands share: the engine's package helpers and fields as shown.
#pragma once

#include <QString>

#include "commands/nightly_package.h"
#include "core/json/json_document.h"

namespace morvane {

// A record field as shown: "None" when absent (null), a text as it is, anything else in JSON form.
QString field_text(const Json& value);

} // namespace morvane
