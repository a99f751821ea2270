#include "fuzz/fuzzing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace zuv::fuzz {

namespace {

void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "fatal: %s\n", qPrintable(message));
        std::abort();
    }
}

} // namespace

void setUp() {
    static const bool done = [] {
        if (qEnvironmentVariableIsEmpty("ZUV_FUZZ_LOG"))
            qInstallMessageHandler(quietHandler);
        return true;
    }();
    (void)done;
}

QString folder() {
    static const std::unique_ptr<QTemporaryDir> dir = [] {
        auto made =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zuvfuzz-XXXXXX"));
        if (!made->isValid())
            fail("a temporary folder can be made", made->errorString());
        return made;
    }();
    return dir->path();
}

QString writeFile(const QString &name, const QByteArray &bytes) {
    const QString path = folder() + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail("the input can be written to a file",
             path + QStringLiteral(": ") + file.errorString());
    return path;
}

void fail(const char *property, const QString &detail) {
    std::fprintf(stderr, "property failed: %s\n", property);
    if (!detail.isEmpty())
        std::fprintf(stderr, "  %s\n", detail.toLocal8Bit().constData());
    std::fflush(stderr);
    std::abort();
}

} // namespace zuv::fuzz
