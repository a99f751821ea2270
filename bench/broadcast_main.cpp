// Broadcasts one file as "From File" does, without a window, on loopback for the broadcast
// benchmark (bench/broadcast.sh). Prints the encoder settings once the stream is out, the
// viewers now and then, and at the end its own CPU time.
// Usage: zuvbroadcastbench FILE PORT SECONDS [RELAY-TARGET]
// With a relay target (an rtmp:// or srt:// address or an HLS folder) the broadcast is relayed
// there as well, with the relay's default settings.
#include "broadcast/broadcaster.h"
#include "model/debuglog.h"
#include "model/modeswitch.h"
#include "model/sourcemode.h"
#include "platform/dialogs.h"
#include "platform/gstfiltergraph.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <gst/gst.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>

#include <cstdio>
#include <unistd.h>

namespace {

class PrintedDialogs : public zuv::DialogService {
public:
    void showMessage(const QString &text, Icon, QWidget *, const QString &) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    int openMessage(const QString &text, std::function<void()>, Icon, QWidget *,
                    const QString &) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return 0;
    }
    void closeMessage(int) override {}
    void openQuestion(const QString &, std::function<void(bool)> answered, Icon, QWidget *,
                      const QString &) override {
        if (answered)
            answered(false);
    }
    void openFileName(QWidget *, const zuv::FileDialogOptions &,
                      std::function<void(const QString &)> chosen) override {
        chosen({});
    }
    void openFileNames(QWidget *, const zuv::FileDialogOptions &,
                       std::function<void(const QStringList &)> chosen) override {
        chosen({});
    }
};

class NoModeChange : public zuv::ModeSwitch {
public:
    bool FilterCleanup(zuv::SourceMode) override { return true; }
};

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Every thread's name and CPU time, so that a benchmark can count one part's threads alone.
void printThreadTimes() {
    const double tick = double(sysconf(_SC_CLK_TCK));
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task) + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // After the name: state is field 3, utime 14 and stime 15.
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 13)
            continue;
        const double seconds = (fields[11].toDouble() + fields[12].toDouble()) / tick;
        std::printf("thread %s %.3f\n",
                    line.mid(open + 1, close - open - 1).replace(' ', '_').constData(), seconds);
    }
}

} // namespace

int main(int argc, char **argv) {
    gst_init(&argc, &argv);
    QCoreApplication app(argc, argv);
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s FILE PORT SECONDS [RELAY-TARGET]\n", argv[0]);
        return 2;
    }
    zuv::BroadcastSettings settings;
    settings.codec = 1; // WMV2 video, WMA2 sound
    settings.preview = false;
    settings.port = QString::fromLocal8Bit(argv[2]);
    const int seconds = QString::fromLocal8Bit(argv[3]).toInt();
    if (argc == 5) {
        settings.relay.enabled = true;
        settings.relay.target = QString::fromLocal8Bit(argv[4]);
    }

    QTemporaryDir folder;
    zuv::SourceState state;
    zuv::GstFilterGraph graph;
    graph.setMode(zuv::GraphMode::Capture);
    graph.setActive(true);
    NoModeChange modes;
    PrintedDialogs dialogs;
    zuv::DebugLog log;
    QObject::connect(&log, &zuv::DebugLog::lineAdded, [](const QString &line) {
        if (line.startsWith(QLatin1String("relay: ")))
            std::fprintf(stderr, "%s\n", qPrintable(line));
    });
    zuv::Broadcaster::Hooks hooks;
    hooks.settings = [&settings] { return settings; };
    hooks.setStatus = [](const QString &) {};
    hooks.dialogOwner = [] { return nullptr; };
    zuv::Broadcaster broadcaster(state, graph, modes, dialogs, log, folder.path(), hooks);
    broadcaster.setListenAddress(QHostAddress::LocalHost);
    broadcaster.setScheduledBroadcastFile(QString::fromLocal8Bit(argv[1]));

    QString why;
    const auto config = broadcaster.streamProfile(settings, &why);
    if (!config || !config->video || !config->audio) {
        std::fprintf(stderr, "no profile: %s\n", qPrintable(why));
        return 1;
    }
    std::printf("video %dx%d %d bit/s, key frames every %lld ms; audio %d bit/s %d Hz %d ch\n",
                config->video->width, config->video->height, config->video->bitrate,
                config->video->keyFrameSpacing_100ns / 10000, config->audio->bitrate,
                config->audio->sampleRate, config->audio->channels);
    std::fflush(stdout);
    QObject::connect(&state, &zuv::SourceState::playStateChanged, [](zuv::PlayState playing) {
        if (playing == zuv::PlayState::Playing) {
            std::printf("broadcasting\n");
            std::fflush(stdout);
        }
    });
    broadcaster.VideoOnDemandClick();
    QTimer::singleShot(seconds * 1000, &app, [&] {
        std::printf("viewers %s\ncpu %.3f\n", qPrintable(broadcaster.ConnectedClientCount()),
                    cpuSeconds());
        printThreadTimes();
        std::fflush(stdout);
        broadcaster.stop();
        graph.clearGraph();
        app.quit();
    });
    return app.exec();
}
