// Conversions between Qt's text and the engine's UTF-8 texts and paths.
#pragma once

#include <filesystem>
#include <string_view>

#include <QString>

#include "core/paths.h"

namespace morvane {

inline QString to_qstring(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline QString path_to_qstring(const std::filesystem::path& path)
{
    return to_qstring(path_to_utf8(path));
}

inline std::filesystem::path to_path(const QString& text)
{
    return path_from_utf8(text.toStdString());
}

} // namespace morvane
