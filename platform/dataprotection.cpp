#include "platform/dataprotection.h"

#include "platform/platformlog.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zuv {

using namespace Qt::StringLiterals;

namespace {

const QString prefix = QStringLiteral("zuv1:");
const QString keyFileName = QStringLiteral("protect.key");

bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool readFully(int fd, unsigned char *buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, buffer + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

bool writeFully(int fd, const unsigned char *buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(fd, buffer + done, size - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

} // namespace

DataProtector::DataProtector(const QString &configFolder)
    : m_keyPath(configFolder + u'/' + keyFileName) {
    if (!sodiumReady()) {
        fail(QStringLiteral("libsodium could not be initialised"));
        return;
    }
    m_ready = loadOrCreateKey();
}

DataProtector::~DataProtector() {
    sodium_memzero(m_key.data(), m_key.size());
}

bool DataProtector::fail(const QString &message) {
    m_error = message;
    qCWarning(lcPlatform).noquote() << "data protection unavailable:" << message;
    return false;
}

bool DataProtector::loadOrCreateKey() {
    struct stat info {};
    if (::lstat(QFile::encodeName(m_keyPath).constData(), &info) == 0 || errno != ENOENT)
        return readKey();
    return createKey();
}

bool DataProtector::readKey() {
    const QByteArray path = QFile::encodeName(m_keyPath);
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return fail(m_keyPath + u": "_s + systemError());
    struct stat info {};
    bool ok = false;
    if (::fstat(fd, &info) != 0)
        fail(m_keyPath + u": "_s + systemError());
    else if (!S_ISREG(info.st_mode))
        fail(m_keyPath + u" is not a regular file"_s);
    else if (info.st_uid != ::geteuid())
        fail(m_keyPath + u" belongs to another user"_s);
    else if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        fail(m_keyPath + u" can be read or written by others; make it mode 0600"_s);
    else if (info.st_size != keySize)
        fail(m_keyPath + u" does not hold a "_s + QString::number(keySize) + u"-byte key"_s);
    else if (!readFully(fd, m_key.data(), m_key.size()))
        fail(m_keyPath + u" cannot be read"_s);
    else
        ok = true;
    ::close(fd);
    if (!ok)
        sodium_memzero(m_key.data(), m_key.size());
    return ok;
}

bool DataProtector::createKey() {
    const QString folder = QFileInfo(m_keyPath).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        // Another copy may create it at the same moment, so only the outcome counts.
        const bool made =
            QDir().mkpath(QFileInfo(folder).absolutePath()) &&
            QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!made && !QFileInfo(folder).isDir())
            return fail(u"cannot create "_s + folder);
    }

    // Written in full under a temporary name, then published with link(), which never replaces
    // a key another copy published first; mkstemp makes the file 0600.
    QByteArray temporary = QFile::encodeName(m_keyPath + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return fail(u"cannot create a key in "_s + folder + u": "_s + systemError());
    std::array<unsigned char, keySize> key{};
    randombytes_buf(key.data(), key.size());
    const bool written = writeFully(fd, key.data(), key.size()) && ::fsync(fd) == 0;
    sodium_memzero(key.data(), key.size());
    const int writeErrno = errno;
    ::close(fd);
    if (!written) {
        ::unlink(temporary.constData());
        errno = writeErrno;
        return fail(u"cannot write "_s + m_keyPath + u": "_s + systemError());
    }
    const int linked = ::link(temporary.constData(), QFile::encodeName(m_keyPath).constData());
    const int linkErrno = errno;
    if (linked != 0 && linkErrno != EEXIST) {
        // Some file systems have no hard links; there a plain rename must do.
        if (::rename(temporary.constData(), QFile::encodeName(m_keyPath).constData()) != 0) {
            const QString error = systemError();
            ::unlink(temporary.constData());
            return fail(u"cannot store "_s + m_keyPath + u": "_s + error);
        }
    } else {
        ::unlink(temporary.constData());
    }
    return readKey();
}

QString DataProtector::protect(const QString &clear) const {
    if (clear.isEmpty())
        return {};
    if (!m_ready) {
        qCWarning(lcPlatform) << "nothing protected: no usable key";
        return {};
    }
    const QByteArray message = clear.toUtf8();
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(),
                      Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    if (crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                              reinterpret_cast<const unsigned char *>(message.constData()),
                              static_cast<unsigned long long>(message.size()), nonce,
                              m_key.data()) != 0) {
        qCWarning(lcPlatform) << "encryption failed";
        return {};
    }
    return prefix + QString::fromLatin1(sealed.toBase64());
}

std::optional<QString> DataProtector::unprotect(const QString &stored) const {
    if (stored.isEmpty())
        return QString();
    if (!stored.startsWith(prefix) || !m_ready)
        return std::nullopt;
    const QStringView encoded = QStringView(stored).mid(prefix.size());
    for (const QChar c : encoded) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
    }
    const auto decoded =
        QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    const QByteArray &sealed = decoded.decoded;
    constexpr qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (sealed.size() < overhead)
        return std::nullopt;
    const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
    QByteArray message(sealed.size() - overhead, Qt::Uninitialized);
    if (crypto_secretbox_open_easy(
            reinterpret_cast<unsigned char *>(message.data()), nonce + crypto_secretbox_NONCEBYTES,
            static_cast<unsigned long long>(sealed.size() - crypto_secretbox_NONCEBYTES), nonce,
            m_key.data()) != 0)
        return std::nullopt;
    return QString::fromUtf8(message);
}

} // namespace zuv
