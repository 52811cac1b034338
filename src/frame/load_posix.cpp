// Load and unload of the shared library on POSIX systems: an ELF constructor builds
// the module state, an ELF destructor tears it down, so dlopen after dlclose starts
// from one empty group again.
#ifndef _WIN32

#include "frame/module_state.h"

namespace {

__attribute__((constructor)) void orvennaLoad() { orvenna::attachModule(); }

__attribute__((destructor)) void orvennaUnload() { orvenna::detachModule(); }

} // namespace

#endif
