#pragma once

#include <cstdint>

#include "abi/library_loader.h"

// The library's entry points resolved from a loaded copy, as a host would hold them.
struct DesignerApi {
#define ORVENNA_ENTRY(name, type) type* name = nullptr;
#include "abi/designer_entries.inc"
#undef ORVENNA_ENTRY

    explicit DesignerApi(const LoadedLibrary& lib) {
#define ORVENNA_ENTRY(name, type) name = lib.get<type>(#name);
#include "abi/designer_entries.inc"
#undef ORVENNA_ENTRY
    }
};
