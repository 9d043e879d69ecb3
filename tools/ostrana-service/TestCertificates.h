#pragma once

#include <filesystem>
#include <optional>
#include <string>

/// A certificate authority of our own and a server certificate it signed, for the local
/// service: made fresh (a new P-256 key each) whenever asked, valid from an hour ago for 30
/// days, for the names "127.0.0.1" and "localhost". Clients trust it by naming
/// `caCertificate` as their CA file; nothing else trusts it.
class TestCertificates {
public:
    struct Files {
        std::filesystem::path caCertificate;     ///< ca.pem
        std::filesystem::path serverCertificate; ///< server.pem
        std::filesystem::path serverKey;         ///< server.key (mode 0600)
    };

    /// Writes the three files into `folder` (made when missing); nothing on failure, with
    /// the reason in `error`, naming the folder or file and the system's reason ("cannot
    /// write certificates/ca.pem: Permission denied").
    static std::optional<Files> make(const std::filesystem::path& folder,
                                     const std::string& authorityName, std::string* error);
    /// The files of `folder` when all three are there.
    static std::optional<Files> existing(const std::filesystem::path& folder);
};
