/*
 * Renders a JSON record field as display text, using field_text_utf8.
 */
#include "app/nightly/nightly_package.h"

#include "app/widgets/text_conversion.h"

namespace morvane {

QString field_text(const Json& value)
{
    return to_qstring(field_text_utf8(value));
}

} // namespace morvane
