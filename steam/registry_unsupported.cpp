#include "steam/registry.h"

namespace morvane {

// This platform keeps no registry.
std::unique_ptr<RegistryReader> open_platform_registry()
{
    return nullptr;
}

} // namespace morvane
