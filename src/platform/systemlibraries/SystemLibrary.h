#pragma once

// A shared library of the system that is opened the first time one of its functions is
// called, not when the program starts. The drawing libraries (SDL and its image and font
// companions, with the window systems, sound servers and codecs they bring) and the network's
// (libcurl with its TLS, Kerberos and LDAP) come to about ninety libraries whose loading and
// relocation cost a level tool's every start some 17 ms of CPU, while a headless play draws
// nothing and sends nothing. So the programs are linked without them: each function the code
// calls is defined once, in this folder, as an entry point that opens the library (by the name
// the loader knows it by, found by the build), looks the function up and calls it on. The
// code calls the functions as it always did, through the libraries' own headers, which also
// check each entry point's signature.
//
// A library that cannot be opened, or lacks a function, ends the program with a message that
// names it, as the loader does at start for a library linked the usual way. A library once
// opened stays open. Any thread may call.

#include <atomic>
#include <mutex>

namespace platform {

class SystemLibrary {
public:
    /// `soname`: the file name the loader knows the library by ("libcurl.so.4").
    explicit SystemLibrary(const char* soname) : soname(soname) {}
    SystemLibrary(const SystemLibrary&) = delete;
    SystemLibrary& operator=(const SystemLibrary&) = delete;

    /// The address of the function `name`, the library opened first if need be. `entryPoint`
    /// is the program's own function of that name, which the answer must not be: in a program
    /// that also links the library the usual way (a test that drives the local social
    /// service, say) and exports its entry point to the libraries, the loader may answer with
    /// the program's definition, which there stands for the library's everywhere.
    void* function(const char* name, const void* entryPoint);
    const char* name() const { return soname; }
    /// One of its functions has been called.
    bool isOpen() const { return handle.load() != nullptr; }

private:
    const char* soname;
    std::once_flag opening;
    std::atomic<void*> handle{nullptr};
};

/// The library's function `name`, of the type of the program's entry point `entryPoint`.
template <class Function>
Function systemFunction(SystemLibrary& library, const char* name, Function entryPoint) {
    return reinterpret_cast<Function>(
        library.function(name, reinterpret_cast<const void*>(entryPoint)));
}

} // namespace platform

// Defines the entry point `name` of `library` with the parameters and return type its header
// declares: `parameters` in parentheses with their names, `arguments` those names in
// parentheses. The name is written in parentheses so that a header's function-like macro of
// the same name is not expanded.
#define TOTTERMERE_SYSTEM_FUNCTION(library, result, name, parameters, arguments)                   \
    extern "C" result(name) parameters {                                                           \
        static const auto real = platform::systemFunction((library), #name, &(name));              \
        return real arguments;                                                                     \
    }
