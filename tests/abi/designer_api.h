#pragma once

#include <cstdint>
#include <type_traits>

#include "abi/library_loader.h"

// The library's entry points resolved from a loaded copy, as a host would hold them.
struct DesignerApi {
#define ORVENNA_ENTRY(name, ...) std::add_pointer_t<__VA_ARGS__> name = nullptr;
#include "abi/designer_entries.inc"
#undef ORVENNA_ENTRY

    explicit DesignerApi(const LoadedLibrary& lib) {
#define ORVENNA_ENTRY(name, ...) name = lib.get<__VA_ARGS__>(#name);
#include "abi/designer_entries.inc"
#undef ORVENNA_ENTRY
    }
};
