#include "platform/systemlibraries/SystemLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace platform {

namespace {

[[noreturn]] void cannotGoOn(const char* what, const char* why) {
    // The log may itself need what is missing; stderr is always there.
    std::fprintf(stderr, "%s: %s (scripts/setup-deps installs the system's libraries)\n", what,
                 why ? why : "unknown reason");
    std::abort();
}

} // namespace

void* SystemLibrary::function(const char* name, const void* entryPoint) {
    std::call_once(opening, [this] {
        // Local: the library's names are found through this handle, never in place of the
        // program's own.
        void* opened = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        if (!opened)
            cannotGoOn(soname, ::dlerror());
        handle.store(opened);
    });
    ::dlerror();
    void* found = ::dlsym(handle.load(), name);
    if (found == entryPoint) {
        // The library is in the program's own scope, after the program: the next definition
        // is the library's.
        found = ::dlsym(RTLD_NEXT, name);
    }
    if (!found || found == entryPoint) {
        const char* why = ::dlerror();
        std::fprintf(stderr, "%s: no function %s\n", soname, name);
        cannotGoOn(soname, why);
    }
    return found;
}

} // namespace platform
