/*
 * Creates a small certificate authority and a server certificate for the loopback address, and
 * writes them as PEM files. make generates both keys, signs the authority's certificate with its
 * own key, signs the server's with the authority's, and then writes three files. The authority's
 * key is never written and is freed when make returns, so a later call creates a new authority,
 * and clients must then be given the new ca.pem. existing finds the files of an earlier run by the
 * same names.
 */
#include "TestCertificates.h"

#include "platform/foundation/RegularFile.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Certificate = std::unique_ptr<X509, CertificateFree>;

// 30 days, counted from the moment the certificate is made.
constexpr long kValidSeconds = 30L * 24 * 3600;

// The issuer matters for values that are derived rather than literal: "hash" is computed from the
// certificate's own public key, while "keyid" copies the issuer's key identifier.
bool addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        return false;
    // X509_add_ext stores a copy, so the extension is freed here whether or not it was added.
    bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// Returns an unsigned certificate without issuer or extensions; the caller adds those and signs
// last. The key stays the caller's, as the certificate takes a reference of its own.
Certificate makeCertificate(EVP_PKEY* key, const std::string& commonName, long serial) {
    Certificate certificate(X509_new());
    if (!certificate)
        return nullptr;
    // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
    // Starting an hour in the past lets a client whose clock runs slightly behind accept a fresh
    // certificate.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), kValidSeconds);
    X509_set_pubkey(certificate.get(), key);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1,
                               0);
    return certificate;
}

// Empty when written; otherwise why not ("Permission denied", "a symbolic link, not a regular
// file").
std::string writePem(const fs::path& file, X509* certificate, EVP_PKEY* key) {
    // Keys are written readable by this user only; never through a link left in the folder.
    auto opened = platform::RegularFile::openToWrite(
        file, platform::RegularFile::WriteMode::Replace, key ? 0600 : 0644);
    if (!opened)
        return opened.why;
    int fd = opened.fd;
    FILE* out = ::fdopen(fd, "w");
    if (!out) {
        // The reason is taken before close, which may change errno. The descriptor is closed by
        // hand only here; once fdopen succeeds, fclose does it.
        std::string why = std::strerror(errno);
        ::close(fd);
        return why;
    }
    // OpenSSL can fail without setting errno. Clearing it first keeps an older error from being
    // reported, and a remaining 0 selects the general message at the end.
    errno = 0;
    bool written = key ? PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr) == 1
                       : PEM_write_X509(out, certificate) == 1;
    int failure = errno;
    // Output is buffered, so a full disk may show only when fclose flushes it. The file is closed
    // in either case, but an earlier failure keeps its own reason.
    if (std::fclose(out) != 0 && written) {
        written = false;
        failure = errno;
    }
    if (written)
        return {};
    return failure ? std::strerror(failure) : "the write failed";
}

} // namespace

// On failure returns nullopt and, if error is not null, stores the reason there; on success error
// is left alone. Files already written before a failure stay in the folder.
std::optional<TestCertificates::Files> TestCertificates::make(const fs::path& folder,
                                                              const std::string& authorityName,
                                                              std::string* error) {
    auto fail = [&](const std::string& what) -> std::optional<Files> {
        if (error)
            *error = what;
        return std::nullopt;
    };
    std::error_code made;
    fs::create_directories(folder, made);
    if (made)
        return fail("cannot make the folder " + folder.string() + ": " + made.message());

    Key authorityKey(EVP_EC_gen("P-256"));
    Key serverKey(EVP_EC_gen("P-256"));
    if (!authorityKey || !serverKey)
        return fail("cannot make keys");

    Certificate authority = makeCertificate(authorityKey.get(), authorityName, 1);
    if (!authority)
        return fail("cannot make the authority's certificate");
    // Issuer and subject are the same name, which makes this a self-signed root.
    X509_set_issuer_name(authority.get(), X509_get_subject_name(authority.get()));
    // The subject key identifier must be in place before the server's certificate is built,
    // because that one's "keyid" extension reads it from here. Signing comes last since the
    // signature covers the extensions.
    if (!addExtension(authority.get(), authority.get(), NID_basic_constraints,
                      "critical,CA:TRUE") ||
        !addExtension(authority.get(), authority.get(), NID_key_usage,
                      "critical,keyCertSign,cRLSign") ||
        !addExtension(authority.get(), authority.get(), NID_subject_key_identifier, "hash") ||
        X509_sign(authority.get(), authorityKey.get(), EVP_sha256()) == 0)
        return fail("cannot sign the authority's certificate");

    Certificate server = makeCertificate(serverKey.get(), "127.0.0.1", 2);
    if (!server)
        return fail("cannot make the server's certificate");
    X509_set_issuer_name(server.get(), X509_get_subject_name(authority.get()));
    // Clients match the host against the subject alternative names, so both the address and
    // "localhost" are listed. The address needs an IP entry; a DNS entry would not match it.
    if (!addExtension(server.get(), authority.get(), NID_basic_constraints, "critical,CA:FALSE") ||
        !addExtension(server.get(), authority.get(), NID_key_usage,
                      "critical,digitalSignature,keyEncipherment") ||
        !addExtension(server.get(), authority.get(), NID_ext_key_usage, "serverAuth") ||
        !addExtension(server.get(), authority.get(), NID_subject_alt_name,
                      "IP:127.0.0.1,DNS:localhost") ||
        !addExtension(server.get(), authority.get(), NID_authority_key_identifier, "keyid") ||
        X509_sign(server.get(), authorityKey.get(), EVP_sha256()) == 0)
        return fail("cannot sign the server's certificate");

    Files files{folder / "ca.pem", folder / "server.pem", folder / "server.key"};
    std::string why;
    // Pass either a certificate or a key and null for the other, since writePem picks the format
    // by whether key is null. The reason is left in why for the fail call below.
    auto written = [&](const fs::path& file, X509* certificate, EVP_PKEY* key) {
        why = writePem(file, certificate, key);
        if (!why.empty())
            why = "cannot write " + file.string() + ": " + why;
        return why.empty();
    };
    if (!written(files.caCertificate, authority.get(), nullptr) ||
        !written(files.serverCertificate, server.get(), nullptr) ||
        !written(files.serverKey, nullptr, serverKey.get()))
        return fail(why);
    return files;
}

// Checks only that all three files are present, without opening them. The names must stay the same
// as those make writes.
std::optional<TestCertificates::Files> TestCertificates::existing(const fs::path& folder) {
    Files files{folder / "ca.pem", folder / "server.pem", folder / "server.key"};
    std::error_code error;
    if (fs::exists(files.caCertificate, error) && fs::exists(files.serverCertificate, error) &&
        fs::exists(files.serverKey, error))
        return files;
    return std::nullopt;
}
