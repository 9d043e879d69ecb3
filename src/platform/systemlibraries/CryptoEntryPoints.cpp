// The functions of OpenSSL's libcrypto that the programs call (the social client's request
// signatures, moviemaker's manifest of digests), each opening the library on first use (see
// SystemLibrary.h).
#include "platform/systemlibraries/SystemLibrary.h"

#include <openssl/evp.h>

namespace {
platform::SystemLibrary crypto(TOTTERMERE_SONAME_CRYPTO);
} // namespace

TOTTERMERE_SYSTEM_FUNCTION(crypto, const EVP_MD*, EVP_md5, (void), ())
TOTTERMERE_SYSTEM_FUNCTION(crypto, const EVP_MD*, EVP_sha256, (void), ())
TOTTERMERE_SYSTEM_FUNCTION(crypto, int, EVP_Digest,
                           (const void* data, size_t count, unsigned char* md, unsigned int* size,
                            const EVP_MD* type, ENGINE* impl),
                           (data, count, md, size, type, impl))
