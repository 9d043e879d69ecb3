// The functions of libcurl that the program calls, each opening the library on first use
// (see SystemLibrary.h). A function called for the first time needs a line here; the link
// names any that is missing.
#include "platform/systemlibraries/SystemLibrary.h"

#include <curl/curl.h>

#include <cstdarg>

namespace {
platform::SystemLibrary curl(TOTTERMERE_SONAME_CURL);
} // namespace

TOTTERMERE_SYSTEM_FUNCTION(curl, CURLcode, curl_global_init, (long flags), (flags))
TOTTERMERE_SYSTEM_FUNCTION(curl, void, curl_free, (void* p), (p))
TOTTERMERE_SYSTEM_FUNCTION(curl, time_t, curl_getdate, (const char* p, const time_t* unused),
                           (p, unused))

// Addresses.
TOTTERMERE_SYSTEM_FUNCTION(curl, CURLU*, curl_url, (void), ())
TOTTERMERE_SYSTEM_FUNCTION(curl, void, curl_url_cleanup, (CURLU * handle), (handle))
TOTTERMERE_SYSTEM_FUNCTION(curl, CURLUcode, curl_url_get,
                           (CURLU * handle, CURLUPart what, char** part, unsigned int flags),
                           (handle, what, part, flags))
TOTTERMERE_SYSTEM_FUNCTION(curl, CURLUcode, curl_url_set,
                           (CURLU * handle, CURLUPart what, const char* part, unsigned int flags),
                           (handle, what, part, flags))

// Header lists.
TOTTERMERE_SYSTEM_FUNCTION(curl, curl_slist*, curl_slist_append,
                           (curl_slist * list, const char* data), (list, data))
TOTTERMERE_SYSTEM_FUNCTION(curl, void, curl_slist_free_all, (curl_slist * list), (list))

// Transfers.
TOTTERMERE_SYSTEM_FUNCTION(curl, CURL*, curl_easy_init, (void), ())
TOTTERMERE_SYSTEM_FUNCTION(curl, void, curl_easy_cleanup, (CURL * handle), (handle))
TOTTERMERE_SYSTEM_FUNCTION(curl, CURLM*, curl_multi_init, (void), ())
TOTTERMERE_SYSTEM_FUNCTION(curl, CURLMcode, curl_multi_cleanup, (CURLM * multi), (multi))
TOTTERMERE_SYSTEM_FUNCTION(curl, CURLMcode, curl_multi_add_handle, (CURLM * multi, CURL* handle),
                           (multi, handle))
TOTTERMERE_SYSTEM_FUNCTION(curl, CURLMcode, curl_multi_remove_handle, (CURLM * multi, CURL* handle),
                           (multi, handle))
TOTTERMERE_SYSTEM_FUNCTION(curl, CURLMcode, curl_multi_perform, (CURLM * multi, int* running),
                           (multi, running))
TOTTERMERE_SYSTEM_FUNCTION(curl, CURLMcode, curl_multi_poll,
                           (CURLM * multi, curl_waitfd extraFds[], unsigned int extraCount,
                            int timeoutMs, int* ret),
                           (multi, extraFds, extraCount, timeoutMs, ret))
TOTTERMERE_SYSTEM_FUNCTION(curl, CURLMcode, curl_multi_wakeup, (CURLM * multi), (multi))
TOTTERMERE_SYSTEM_FUNCTION(curl, CURLMsg*, curl_multi_info_read, (CURLM * multi, int* queued),
                           (multi, queued))

// The header fixes these two signatures: the last named parameter is an enumeration, which
// the calling convention passes exactly as the int it promotes to, so reading the arguments
// after it is sound even though clang cannot tell.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif

// An option's one argument is read as the type its number says, as libcurl itself reads it,
// and handed on as that type.
extern "C" CURLcode(curl_easy_setopt)(CURL* handle, CURLoption option, ...) {
    static const auto real = platform::systemFunction(curl, "curl_easy_setopt", &curl_easy_setopt);
    std::va_list arguments;
    va_start(arguments, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        long value = va_arg(arguments, long);
        result = real(handle, option, value);
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        void* value = va_arg(arguments, void*);
        result = real(handle, option, value);
    } else if (option < CURLOPTTYPE_OFF_T) {
        using AnyFunction = void (*)();
        AnyFunction value = va_arg(arguments, AnyFunction);
        result = real(handle, option, value);
    } else if (option < CURLOPTTYPE_BLOB) {
        curl_off_t value = va_arg(arguments, curl_off_t);
        result = real(handle, option, value);
    } else {
        void* value = va_arg(arguments, void*);
        result = real(handle, option, value);
    }
    va_end(arguments);
    return result;
}

// Every piece of information is written through a pointer.
extern "C" CURLcode(curl_easy_getinfo)(CURL* handle, CURLINFO info, ...) {
    static const auto real =
        platform::systemFunction(curl, "curl_easy_getinfo", &curl_easy_getinfo);
    std::va_list arguments;
    va_start(arguments, info);
    void* into = va_arg(arguments, void*);
    va_end(arguments);
    return real(handle, info, into);
}

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
