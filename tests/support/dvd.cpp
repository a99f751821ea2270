#include "dvd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>

namespace zuv::test {

namespace {

constexpr int kToolWait_ms = 60000;

// The menu's buttons in disc pixels; the test presses them there.
const QRect kMenuButtons[] = {{40, 100, 120, 88}, {192, 100, 120, 88}};

// The first-play program starts title 1; the menu is reached through the root menu command.
const char kAuthoring[] = R"(<dvdauthor dest="disc">
  <vmgm>
    <fpc>jump title 1;</fpc>
  </vmgm>
  <titleset>
    <menus>
      <video format="pal" resolution="352x288" />
      <pgc entry="root">
        <button name="b1">jump title 1;</button>
        <button name="b2">jump title 2;</button>
        <vob file="menu.mpg" pause="inf" />
      </pgc>
    </menus>
    <titles>
      <video format="pal" resolution="352x288" />
      <pgc><vob file="clip.mpg" chapters="0,0:05" /></pgc>
      <pgc><vob file="clip.mpg" /></pgc>
    </titles>
  </titleset>
</dvdauthor>
)";

const char kButtons[] = R"(<subpictures format="PAL">
  <stream>
    <spu start="00:00:00.00" end="00:00:00.00" force="yes" highlight="highlight.png"
         select="select.png">
      <button name="b1" x0="%1" y0="%2" x1="%3" y1="%4" right="b2" />
      <button name="b2" x0="%5" y0="%6" x1="%7" y1="%8" left="b1" />
    </spu>
  </stream>
</subpictures>
)";

// Without `output` the tool's own output goes to the error text; with it, its standard output
// is that file (spumux writes the stream there).
bool runTool(const QString &program, const QStringList &arguments, const QString &folder,
             QString *error, const QString &input = {}, const QString &output = {}) {
    QProcess process;
    process.setWorkingDirectory(folder);
    if (output.isEmpty())
        process.setProcessChannelMode(QProcess::MergedChannels);
    else
        process.setStandardOutputFile(QDir(folder).filePath(output));
    if (!input.isEmpty())
        process.setStandardInputFile(QDir(folder).filePath(input));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VIDEO_FORMAT"), QStringLiteral("PAL"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(kToolWait_ms) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *error = program + QStringLiteral(" failed: ") +
                 QString::fromLocal8Bit(output.isEmpty() ? process.readAll()
                                                         : process.readAllStandardError())
                     .right(400);
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    return true;
}

// A PAL MPEG-2 program stream with AC-3 sound, as the disc wants it. ffmpeg's DVD target
// writes it in a fraction of a second; mpeg2enc and mplex took minutes under load and sometimes
// never finished.
QStringList encodeArguments(const QString &picture, int seconds, const QString &file) {
    const QString length = QStringLiteral(":duration=%1").arg(seconds);
    return {QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-nostdin"),
            QStringLiteral("-y"),
            QStringLiteral("-f"),
            QStringLiteral("lavfi"),
            QStringLiteral("-i"),
            picture + QStringLiteral("size=352x288:rate=25") + length,
            QStringLiteral("-f"),
            QStringLiteral("lavfi"),
            QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:sample_rate=48000") + length,
            QStringLiteral("-target"),
            QStringLiteral("pal-dvd"),
            QStringLiteral("-s"),
            QStringLiteral("352x288"),
            QStringLiteral("-aspect"),
            QStringLiteral("4:3"),
            QStringLiteral("-b:v"),
            QStringLiteral("1500k"),
            QStringLiteral("-ac"),
            QStringLiteral("2"),
            QStringLiteral("-b:a"),
            QStringLiteral("192k"),
            file};
}

bool writeFile(const QString &path, const QByteArray &content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush();
}

// spumux takes a transparent picture with the buttons painted in one colour.
bool writeButtonImage(const QString &path, QColor colour) {
    QImage image(352, 288, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (const QRect &button : kMenuButtons)
        painter.fillRect(button, colour);
    painter.end();
    return image.save(path, "PNG");
}

bool makeDisc(const QString &work, QString *error) {
    QString buttons = QString::fromLatin1(kButtons);
    for (const QRect &button : kMenuButtons)
        buttons = buttons.arg(button.left())
                      .arg(button.top())
                      .arg(button.left() + button.width())
                      .arg(button.top() + button.height());
    if (!writeFile(work + QStringLiteral("/dvd.xml"), kAuthoring) ||
        !writeFile(work + QStringLiteral("/buttons.xml"), buttons.toLatin1()) ||
        !writeButtonImage(work + QStringLiteral("/highlight.png"), Qt::yellow) ||
        !writeButtonImage(work + QStringLiteral("/select.png"), Qt::red)) {
        *error = QStringLiteral("cannot write the authoring files");
        return false;
    }
    const QString ffmpeg = QStringLiteral("ffmpeg");
    return runTool(ffmpeg,
                   encodeArguments(QStringLiteral("smptebars="), 10, QStringLiteral("clip.mpg")),
                   work, error) &&
           runTool(ffmpeg,
                   encodeArguments(QStringLiteral("color=c=blue:"), 1,
                                   QStringLiteral("background.mpg")),
                   work, error) &&
           runTool(QStringLiteral("spumux"), {QStringLiteral("buttons.xml")}, work, error,
                   QStringLiteral("background.mpg"), QStringLiteral("menu.mpg")) &&
           runTool(QStringLiteral("dvdauthor"), {QStringLiteral("-x"), QStringLiteral("dvd.xml")},
                   work, error);
}

} // namespace

QRect testDvdMenuButton(int button) {
    return kMenuButtons[button - 1];
}

QString makeTestDvd(QString *error) {
    const QString root =
        QDir(QStringLiteral(ZUV_TEST_BINARY_DIR)).filePath(QStringLiteral("test-clips/dvd-v4"));
    const QString ifo = root + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO");
    if (QFileInfo::exists(ifo))
        return ifo;
    QString problem;
    // Made in a private folder and renamed, so another test process never sees half a disc.
    const QString work = root + QStringLiteral(".part%1").arg(QCoreApplication::applicationPid());
    QDir(work).removeRecursively();
    if (!QDir().mkpath(work))
        problem = QStringLiteral("cannot create ") + work;
    else if (makeDisc(work, &problem) && !QFile::rename(work + QStringLiteral("/disc"), root) &&
             !QFileInfo::exists(ifo))
        problem = QStringLiteral("cannot move the disc to ") + root;
    QDir(work).removeRecursively();
    if (problem.isEmpty() && QFileInfo::exists(ifo))
        return ifo;
    if (error)
        *error = problem.isEmpty() ? QStringLiteral("no disc was made") : problem;
    return {};
}

} // namespace zuv::test
