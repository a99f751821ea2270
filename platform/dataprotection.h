#pragma once

#include <QString>

#include <array>
#include <optional>

namespace zuv {

// Per-user protection of small secrets at rest (the remote-control password): libsodium
// secretbox with a 32-byte key in "protect.key" of the configuration folder, readable by its
// owner only. The key is made on first use. A key file that others may read or that has the
// wrong size is refused, never used or replaced: protect() then stores nothing.
class DataProtector {
public:
    static constexpr int keySize = 32;

    explicit DataProtector(const QString &configFolder);
    ~DataProtector();
    DataProtector(const DataProtector &) = delete;
    DataProtector &operator=(const DataProtector &) = delete;

    bool isReady() const { return m_ready; }
    QString errorString() const { return m_error; }
    QString keyFilePath() const { return m_keyPath; }

    // "zuv1:" followed by the base64 of nonce and ciphertext; empty for empty text, and empty
    // (with a warning) when no usable key exists.
    QString protect(const QString &clear) const;
    // The clear text, or nothing when the text is not one of ours or fails authentication; the
    // caller then takes the stored text as clear text, as older settings held it.
    std::optional<QString> unprotect(const QString &stored) const;

private:
    bool loadOrCreateKey();
    bool readKey();
    bool createKey();
    bool fail(const QString &message);

    QString m_keyPath;
    QString m_error;
    std::array<unsigned char, keySize> m_key{};
    bool m_ready = false;
};

} // namespace zuv
