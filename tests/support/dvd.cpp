#include "dvd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace zuv::test {

namespace {

constexpr int kToolWait_ms = 180000;

const char kAuthoring[] = R"(<dvdauthor dest="disc">
  <vmgm />
  <titleset>
    <titles>
      <video format="pal" resolution="352x288" />
      <pgc><vob file="clip.mpg" chapters="0,0:05" /></pgc>
      <pgc><vob file="clip.mpg" /></pgc>
    </titles>
  </titleset>
</dvdauthor>
)";

bool runTool(const QString &program, const QStringList &arguments, const QString &folder,
             QString *error) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VIDEO_FORMAT"), QStringLiteral("PAL"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(kToolWait_ms) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *error = program + QStringLiteral(" failed: ") +
                 QString::fromLocal8Bit(process.readAll()).right(400);
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    return true;
}

} // namespace

QString makeTestDvd(QString *error) {
    const QString root =
        QDir(QStringLiteral(ZUV_TEST_BINARY_DIR)).filePath(QStringLiteral("test-clips/dvd-v1"));
    const QString ifo = root + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO");
    if (QFileInfo::exists(ifo))
        return ifo;
    QString problem;
    // Made in a private folder and renamed, so another test process never sees half a disc.
    const QString work = root + QStringLiteral(".part%1").arg(QCoreApplication::applicationPid());
    QDir(work).removeRecursively();
    if (!QDir().mkpath(work)) {
        problem = QStringLiteral("cannot create ") + work;
    } else {
        QFile xml(work + QStringLiteral("/dvd.xml"));
        const QStringList encode = QStringList{
            QStringLiteral("-q"),
            QStringLiteral("videotestsrc"),
            QStringLiteral("num-buffers=250"),
            QStringLiteral("pattern=smpte"),
            QStringLiteral("!"),
            QStringLiteral("video/x-raw,format=I420,width=352,height=288,framerate=25/1,"
                           "pixel-aspect-ratio=12/11"),
            QStringLiteral("!"),
            QStringLiteral("mpeg2enc"),
            QStringLiteral("format=8"),
            QStringLiteral("bitrate=1500"),
            QStringLiteral("!"),
            QStringLiteral("queue"),
            QStringLiteral("!"),
            QStringLiteral("mplex"),
            QStringLiteral("format=8"),
            QStringLiteral("name=mux"),
            QStringLiteral("!"),
            QStringLiteral("filesink"),
            QStringLiteral("location=clip.mpg"),
            QStringLiteral("audiotestsrc"),
            QStringLiteral("num-buffers=250"),
            QStringLiteral("samplesperbuffer=1920"),
            QStringLiteral("!"),
            QStringLiteral("audio/x-raw,rate=48000,channels=2"),
            QStringLiteral("!"),
            QStringLiteral("audioconvert"),
            QStringLiteral("!"),
            QStringLiteral("avenc_ac3"),
            QStringLiteral("bitrate=192000"),
            QStringLiteral("!"),
            QStringLiteral("queue"),
            QStringLiteral("!"),
            QStringLiteral("mux.")};
        if (!xml.open(QIODevice::WriteOnly) || xml.write(kAuthoring) < 0 || !xml.flush())
            problem = QStringLiteral("cannot write the authoring file");
        else if (runTool(QStringLiteral("gst-launch-1.0"), encode, work, &problem) &&
                 runTool(QStringLiteral("dvdauthor"),
                         {QStringLiteral("-x"), QStringLiteral("dvd.xml")}, work, &problem) &&
                 !QFile::rename(work + QStringLiteral("/disc"), root) && !QFileInfo::exists(ifo))
            problem = QStringLiteral("cannot move the disc to ") + root;
    }
    QDir(work).removeRecursively();
    if (problem.isEmpty() && QFileInfo::exists(ifo))
        return ifo;
    if (error)
        *error = problem.isEmpty() ? QStringLiteral("no disc was made") : problem;
    return {};
}

} // namespace zuv::test
