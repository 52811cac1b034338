#pragma once

#include <cstdint>
#include <type_traits>

#include "abi/library_loader.h"

// Every entry point of the library (the hosts' list, designer_entries.inc) resolved
// from a loaded copy, as a host would hold them.
struct DesignerApi {
#define ORVENNA_ENTRY(name, use, ...) std::add_pointer_t<__VA_ARGS__> name = nullptr;
#include "host_common/designer_entries.inc"
#undef ORVENNA_ENTRY

    explicit DesignerApi(const LoadedLibrary& lib) {
#define ORVENNA_ENTRY(name, use, ...) name = lib.get<__VA_ARGS__>(#name);
#include "host_common/designer_entries.inc"
#undef ORVENNA_ENTRY
    }
};
