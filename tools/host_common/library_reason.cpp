// The library's reason for a failure, apart from the loader: hosts that link the
// library's code instead of loading it (the WebAssembly module) use it too.
#include "designer_library.h"

namespace orvenna {

std::string libraryReason(const DesignerApi& api, const std::function<std::string()>& guess) {
    const char* reason = api.GetLastErrorMessage != nullptr ? api.GetLastErrorMessage() : nullptr;
    if (reason != nullptr && *reason != '\0') return reason;
    return guess ? guess() : std::string("no reason given");
}

} // namespace orvenna
