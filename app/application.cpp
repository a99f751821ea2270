#include "app/application.h"

#include "app/artwork.h"
#include "app/mainwindow.h"
#include "app/secondarywindows.h"
#include "app/toolcommands.h"
#include "core/commands.h"
#include "core/controlsocket.h"
#include "core/devicescan.h"
#include "core/mediacontrol.h"
#include "core/services.h"
#include "core/startup.h"
#include "platform/dataprotection.h"
#include "platform/descriptors.h"
#include "platform/globalhotkeys.h"
#include "platform/gstfiltergraph.h"
#include "platform/localpath.h"
#include "platform/playbackwarmup.h"
#include "platform/power.h"
#include "platform/qtdialogservice.h"
#include "platform/qtsettings.h"
#include "platform/registry.h"
#include "platform/screensaver.h"
#include "platform/shell.h"
#include "platform/singleinstance.h"
#include "platform/unixsignals.h"
#include "playback/urlplayback.h"

#include <QApplication>
#include <QDBusConnection>
#include <QIcon>
#include <QLoggingCategory>
#include <QTimer>

#include <fontconfig/fontconfig.h>
#include <gst/gst.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

Q_DECLARE_LOGGING_CATEGORY(lcApp)

namespace zuv {

namespace {

bool wantsTerminalHelp(int argc, char **argv) {
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--help") == 0)
            return true;
    return false;
}

// What --help prints: how to start this program, its options and the environment it reads. The
// "/?" box keeps its own text.
const char *const kTerminalHelp =
    R"(Usage: zuvplayer [OPTION]... [FILE | /t CHANNEL NAME | /b CHANNEL NAME | /? | /help]

Watch and share television, files, discs and network streams.

Arguments:
  FILE                  open and play the file (or an mms://, mmsh://, http(s):// or rtsp://
                        address)
  /t CHANNEL NAME       start TV mode on the named channel (case-sensitive; up to five words
                        may be given without quotes); the channel is tuned once the card's
                        routing and standard are recorded (the first OK of Settings > Video
                        Options in TV mode), before that TV starts on the card's own settings
  /b CHANNEL NAME       start broadcasting TV on the named channel
  /?, /help             show the command-line help in a message box
  Without an argument, autorun.inf in the program folder names a file to play.

Options:
  --home DIR            keep the program folder (lang.pak, channels.xml, dev.txt, ...) in DIR
                        (also --home=DIR)
  --simulated-devices   list a simulated TV card, audio capture device and sound mixer first
  --control-socket PATH take commands as JSON lines on a Unix socket at PATH that only you
                        can use (also --control-socket=PATH; the README lists the commands)
  --help                show this help and exit
  Qt's own options (-platform, -style, -display, ...) are accepted as well.

Environment:
  ZUVPLAYER_HOME                 the program folder, as --home (--home wins)
  ZUVPLAYER_SIMULATED_DEVICES=1  as --simulated-devices
  ZUVPLAYER_SIMULATED_FAULTS     failures of the simulated card, comma separated: no-crossbar,
                                 no-decoder, no-tuner, no-stream-config, no-videoinfo,
                                 refuse-format, busy, disappear
  ZUVPLAYER_VIDEO_SINK           a gst-launch description of the video sink to use
  ZUVPLAYER_AUDIO_SINK           a gst-launch description of the audio sink to use
  ZUVPLAYER_EXIT_AT_FIRST_PAINT  (benchmarks) end at the first paint, saving nothing
  ZUVPLAYER_EXIT_AT_FIRST_FRAME  (benchmarks) end at the first frame, saving nothing
  XDG_CONFIG_HOME                settings: $XDG_CONFIG_HOME/zuvplayer/registry.sqlite
  XDG_DATA_HOME                  program folder of an installed player:
                                 $XDG_DATA_HOME/zuvplayer
  XDG_RUNTIME_DIR                the single-instance lock

See zuvplayer(1) for more.
)";

// Ends the process when the next frame leaves the TV preview's converter.
std::chrono::steady_clock::time_point tvStart;

// Ends the process at the first TV frame, saying how long after the TV start it came.
void exitAtTvFirstFrame(GstElement *pipeline) {
    GstElement *convert =
        pipeline ? gst_bin_get_by_name(GST_BIN(pipeline), "previewconvert") : nullptr;
    if (!convert)
        return;
    GstPad *out = gst_element_get_static_pad(convert, "src");
    gst_pad_add_probe(
        out, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad *, GstPadProbeInfo *, gpointer) {
            const auto elapsed = std::chrono::steady_clock::now() - tvStart;
            std::fprintf(
                stderr, "first tv frame after %lld ms\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
            std::fflush(nullptr);
            std::_Exit(0);
            return GST_PAD_PROBE_OK;
        },
        nullptr, nullptr);
    gst_object_unref(out);
    gst_object_unref(convert);
}

} // namespace

int runApplication(int argc, char **argv) {
    // The servers hold a descriptor per viewer; a desktop's default soft limit of 1024 runs out
    // long before the hard limit does.
    raiseOpenFileLimit();
    if (wantsTerminalHelp(argc, argv)) {
        std::fputs(kTerminalHelp, stdout);
        return 0;
    }
    // GStreamer loads its plugin registry on the device scan's thread while Qt connects to the
    // display and the window is built, and then lists the devices for the menus that the
    // window's creation fills. Nothing on this thread uses GStreamer before the event loop runs,
    // which waits for it.
    QStringList rawArguments;
    for (int i = 1; i < argc; ++i)
        rawArguments.append(QString::fromLocal8Bit(argv[i]));
    // A bad option ends the program before the scan's thread starts: leaving while that thread
    // loads plugins would tear the libraries' static data from under it.
    QString optionError;
    {
        QStringList probe = rawArguments;
        takeControlSocketOption(probe, &optionError);
    }
    if (!optionError.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(optionError));
        return 2;
    }
    startDeviceScanEarly(simulatedDevicesRequested(rawArguments));
    // Every way out of here waits for the scan's thread first.
    struct ScanWait {
        ~ScanWait() { waitForEarlyDeviceScan(); }
    } scanWait;
    // Font configuration (its files and caches) is read while Qt connects to the display: the
    // window's first text would read it on this thread, as the larger part of building it.
    std::jthread fonts([] { FcInit(); });
    // The video windows need native handles; their neighbours do not.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QApplication app(argc, argv);

    QApplication::setApplicationName(QStringLiteral("zuvplayer"));
    QApplication::setOrganizationName(QStringLiteral("Marlowen"));
    QApplication::setApplicationVersion(QString::fromLatin1(kProgramVersion));
    // Ties the windows to the installed desktop entry; their icon follows the first paint.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopEntryId));
    QApplication::setQuitOnLastWindowClosed(true);

    // From the bytes Qt left in argv (its own options taken out): a file name that is not UTF-8
    // keeps its bytes, which QApplication::arguments() would replace.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(decodeLocalPath(QByteArray(argv[i])));
    Services services;
    services.paths = ProgramPaths::fromArguments(arguments);
    arguments.removeFirst();
    // An option of this program, not a file to open.
    // Checked above, before the device scan began.
    const QString controlSocketPath = takeControlSocketOption(arguments, &optionError);

    keepQtSettingsIn(services.paths.configFolder());

    SingleInstanceLock instance(services.paths.runtimeFolder());
    services.anotherInstanceRunning = instance.anotherInstanceRunning();

    QtDialogService dialogs;
    services.dialogs = &dialogs;
    RegistryStore::OpenResult registry = RegistryStore::open(services.paths.registryDatabase());
    if (!registry.store) {
        // The box needs the event loop to be seen; closing it ends the program.
        QApplication::setQuitOnLastWindowClosed(false);
        dialogs.openMessage(
            QStringLiteral("The settings database cannot be used; ZUV Player "
                           "cannot start."),
            [] { QCoreApplication::exit(1); }, DialogService::Icon::Error);
        return QApplication::exec();
    }
    if (!registry.movedAsideTo.isEmpty())
        dialogs.showMessage(QStringLiteral("The settings database was damaged and has been moved "
                                           "aside to %1. Default settings are used.")
                                .arg(registry.movedAsideTo),
                            DialogService::Icon::Error);
    else if (registry.readOnly)
        dialogs.showMessage(QStringLiteral("The settings database %1 cannot be written (%2). The "
                                           "stored settings are used but nothing will be saved.")
                                .arg(services.paths.registryDatabase(), registry.problem),
                            DialogService::Icon::Warning);
    else if (!registry.persistent)
        dialogs.showMessage(QStringLiteral("The settings database %1 cannot be opened (%2). "
                                           "Default settings are used and nothing will be saved.")
                                .arg(services.paths.registryDatabase(), registry.problem),
                            DialogService::Icon::Error);
    services.registry = registry.store.get();

    QtShell shell;
    services.shell = &shell;
    LogindPowerService power(QDBusConnection::systemBus());
    services.power = &power;
    DataProtector protector(services.paths.configFolder());
    services.protector = &protector;
    services.makeGraph = [] { return std::make_unique<GstFilterGraph>(); };
    // Key grabs on the X server; on other displays the keys only work while the window has focus.
    const std::unique_ptr<GlobalHotKeys> hotKeys = createSystemHotKeys();
    services.hotKeys = hotKeys.get();

    // Held off from the first paint on (it and the media keys wait for the session bus).
    std::unique_ptr<ScreenSaverInhibitor> screenSaver;

    // What lives from the window's creation to the end of the event loop.
    struct Running {
        std::unique_ptr<TForm1> form;
        SecondaryWindows windows;
        std::unique_ptr<MediaKeys> mediaKeys;
        std::unique_ptr<ControlSocket> control;
        std::jthread warmUp;
    };
    std::unique_ptr<Running> running;
    UnixSignals signalHandler;
    QObject::connect(&signalHandler, &UnixSignals::terminationRequested, [&running](int number) {
        qCInfo(lcApp) << "signal" << number << "- closing";
        if (running)
            running->form->close();
        else
            QCoreApplication::quit();
    });

    TForm1::create(services, arguments, [&](std::unique_ptr<TForm1> form) {
        if (!form) {
            // The user chose to quit while the settings were read; the event loop may not run
            // yet.
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return;
        }
        running = std::make_unique<Running>();
        running->form = std::move(form);
        TForm1 *window = running->form.get();
        // The file the start-up will play: its plugins load on a spare core while the window
        // shows, rather than after its first paint. (Earlier, their loading would hold up the
        // libraries that the window's creation loads.)
        if (const StartCommand start = parseStartArguments(window->core().arguments());
            start.kind == StartCommand::Kind::File && !isStreamAddress(start.fileName))
            running->warmUp = warmUpPlaybackInBackground(start.fileName);
        // What the first paint does not need waits for it: the secondary windows and the icon
        // (a theme look-up and a drawing of its own) take as long as the main window, and the
        // session bus's connection and calls a few milliseconds more. They are in before the
        // start-up steps that follow the paint.
        QObject::connect(
            window, &TForm1::firstPainted, window,
            [window, &running, &screenSaver] {
                QTimer::singleShot(0, window, [window, &running, &screenSaver] {
                    running->windows = SecondaryWindows::create(window);
                    window->tools().applyDialogLanguage();
                    QApplication::setWindowIcon(
                        QIcon::fromTheme(QStringLiteral("zuvplayer"), drawTrayIcon()));
                    // Desktop media keys and tools such as playerctl; without a session bus
                    // the player runs on.
                    running->mediaKeys = std::make_unique<MediaKeys>(
                        window->core(), window->mediaWindowHooks(), QDBusConnection::sessionBus());
                    screenSaver =
                        std::make_unique<ScreenSaverInhibitor>(QDBusConnection::sessionBus());
                });
            },
            Qt::SingleShotConnection);
        // Scripts drive the player through the socket; without it the player runs on.
        if (!controlSocketPath.isEmpty()) {
            running->control = std::make_unique<ControlSocket>(window->core().playerCommands());
            QString error;
            if (!running->control->listen(controlSocketPath, &error)) {
                qCWarning(lcApp).noquote() << error;
                window->core().log().add(QStringLiteral("control socket: ") + error);
                running->control.reset();
            }
        }
        // A message box left open (one that the signal interrupted, say) keeps a window of its
        // own: the last-window rule alone would never end the process.
        QObject::connect(window, &TForm1::closed, qApp, [] { QCoreApplication::exit(0); });

        // For the playback benchmark: end at once when the opened file's first frame is on the
        // sink, saving nothing. The graph takes a file only once it has prerolled, and a video
        // sink shows the preroll frame, so that is the moment the file becomes the source.
        if (qEnvironmentVariableIsSet("ZUVPLAYER_EXIT_AT_FIRST_FRAME"))
            QObject::connect(&window->source(), &SourceState::modeChanged, [](SourceMode mode) {
                if (mode != SourceMode::Normal && mode != SourceMode::Custom)
                    return;
                std::fflush(nullptr);
                std::_Exit(0);
            });
        // For the TV benchmark: end at once when live TV's first frame reaches the video sink,
        // timed from the TV start.
        if (qEnvironmentVariableIsSet("ZUVPLAYER_EXIT_AT_FIRST_FRAME")) {
            QObject::connect(&window->source(), &SourceState::modeChanged, [](SourceMode mode) {
                if (mode == SourceMode::Tv)
                    tvStart = std::chrono::steady_clock::now();
            });
            QObject::connect(
                &window->source(), &SourceState::playStateChanged, [window](PlayState state) {
                    if (state == PlayState::Playing && window->source().mode() == SourceMode::Tv)
                        exitAtTvFirstFrame(window->core().graph().pipeline());
                });
        }
        // For the start-up benchmark: end at once after the first paint, saving nothing.
        if (qEnvironmentVariableIsSet("ZUVPLAYER_EXIT_AT_FIRST_PAINT"))
            QObject::connect(window, &TForm1::firstPainted, [] {
                std::fflush(nullptr);
                std::_Exit(0);
            });
        window->show();
    });
    // Returns once the scan's thread has initialised GStreamer.
    gst_init(nullptr, nullptr);
    const int result = QApplication::exec();
    // The media keys go before the window, the signals after it.
    running.reset();
    return result;
}

} // namespace zuv
