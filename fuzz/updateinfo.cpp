// The update hand-over file (updateinfo.zuv): whatever it names, start-up deletes nothing but a
// release the update check downloaded into the program folder.
#include "core/startup.h"
#include "fuzz/fuzzing.h"

#include <QDir>
#include <QFile>

using namespace zuv;

namespace {

void make(const QString &path) {
    QFile file(path);
    ZUV_FUZZ_CHECK(file.exists() || file.open(QIODevice::WriteOnly), path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::setUp();
    // The program folder holds a downloaded release, the program, a file of the user's and a
    // link in a release's name to a file elsewhere; another folder holds more of the user's.
    const QString program = fuzz::folder() + QStringLiteral("/program");
    const QString elsewhere = fuzz::folder() + QStringLiteral("/elsewhere");
    QDir().mkpath(program);
    QDir().mkpath(elsewhere);
    const QString release = program + QStringLiteral("/zuvplayer67.exe");
    const QStringList kept = {
        program + QStringLiteral("/zuvplayer"), program + QStringLiteral("/notes.txt"),
        elsewhere + QStringLiteral("/zuvplayer68.exe"), elsewhere + QStringLiteral("/notes.txt")};
    for (const QString &path : kept)
        make(path);
    make(release);
    const QString link = program + QStringLiteral("/zuvplayer69.exe");
    if (!QFileInfo(link).isSymLink())
        ZUV_FUZZ_CHECK(QFile::link(kept.at(2), link), link);

    // The folder's name is made at run time: "%P%" in an input stands for it.
    QByteArray bytes = fuzz::bytesOf(data, size);
    bytes.replace("%P%", QFile::encodeName(program));
    const QString info = program + QStringLiteral("/updateinfo.zuv");
    QFile file(info);
    ZUV_FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ZUV_FUZZ_CHECK(file.write(bytes) == bytes.size());
    file.close();

    ZUV_FUZZ_CHECK(consumeUpdateInfo(info));
    ZUV_FUZZ_CHECK(!QFile::exists(info));
    for (const QString &path : kept)
        ZUV_FUZZ_CHECK(QFile::exists(path), path);
    ZUV_FUZZ_CHECK(QFileInfo(link).isSymLink(), link);
    return 0;
}
