#include "support/app_fixture.h"
#include "support/clips.h"
#include "support/httpserver.h"
#include "support/session_bus.h"

#include "core/commandtable.h"
#include "core/mediacontrol.h"
#include "platform/filtergraph.h"

#include <QCheckBox>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>

using namespace zuv;
using namespace zuv::test;

namespace {

const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");

// A client of its own on the test's bus, as playerctl would be.
class Client {
public:
    explicit Client(QDBusConnection connection) : m_bus(std::move(connection)) {}

    QDBusMessage call(const QString &method, const QVariantList &arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QString::fromLatin1(MprisService::kBusName), kPath, kPlayer, method);
        message.setArguments(arguments);
        // The player answers from this same thread, so the wait must keep events flowing.
        return m_bus.call(message, QDBus::BlockWithGui, 5000);
    }

    bool setProperty(const QString &name, const QVariant &value) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QString::fromLatin1(MprisService::kBusName), kPath,
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        message << kPlayer << name << QVariant::fromValue(QDBusVariant(value));
        return m_bus.call(message, QDBus::BlockWithGui, 5000).type() == QDBusMessage::ReplyMessage;
    }

    QVariant property(const QString &name, const QString &interface = kPlayer) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QString::fromLatin1(MprisService::kBusName), kPath,
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        message << interface << name;
        const QDBusMessage reply = m_bus.call(message, QDBus::BlockWithGui, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

    QDBusConnection &bus() { return m_bus; }

private:
    QDBusConnection m_bus;
};

// What PropertiesChanged said of the player, as a desktop listens to it.
class ChangeListener : public QObject {
    Q_OBJECT
public:
    QVariantMap changed;

public slots:
    void onChanged(const QString &interface, const QVariantMap &properties, const QStringList &) {
        if (interface == kPlayer)
            changed.insert(properties);
    }
};

} // namespace

TEST(Mpris, DesktopControlsDriveThePlayer) {
    TestSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
    AppFixture app;
    TForm1 *form = app.start();
    app.showAndSettle();
    MediaKeys keys(form->core(), form->mediaWindowHooks(), bus.connect());
    ASSERT_TRUE(keys.registered());
    Client client(bus.connect());
    EXPECT_EQ(client.property(QStringLiteral("PlaybackStatus")).toString(),
              QStringLiteral("Stopped"));

    // OpenUri plays the file; the reply does not wait for it.
    const QString film = clip(ClipKind::VideoWithAudio);
    const QDBusMessage opened =
        client.call(QStringLiteral("OpenUri"), {QUrl::fromLocalFile(film).toString()});
    EXPECT_EQ(opened.type(), QDBusMessage::ReplyMessage) << opened.errorMessage().toStdString();
    EXPECT_EQ(form->currentFile(), film);
    ASSERT_TRUE(waitFor([&] { return settledAndPlaying(form); }));
    EXPECT_EQ(client.property(QStringLiteral("PlaybackStatus")).toString(),
              QStringLiteral("Playing"));

    // PlayPause toggles.
    client.call(QStringLiteral("PlayPause"));
    EXPECT_EQ(client.property(QStringLiteral("PlaybackStatus")).toString(),
              QStringLiteral("Paused"));
    client.call(QStringLiteral("PlayPause"));
    EXPECT_EQ(client.property(QStringLiteral("PlaybackStatus")).toString(),
              QStringLiteral("Playing"));

    // SetPosition for this track moves Position; one for another track is ignored.
    const QVariantMap metadata =
        qdbus_cast<QVariantMap>(client.property(QStringLiteral("Metadata")));
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:title")).toString(), QFileInfo(film).fileName());
    EXPECT_NEAR(metadata.value(QStringLiteral("mpris:length")).toLongLong(), 10e6, 0.5e6);
    const auto track = metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>();
    client.call(QStringLiteral("SetPosition"),
                {QVariant::fromValue(track), QVariant::fromValue(qlonglong(6000000))});
    EXPECT_NEAR(client.property(QStringLiteral("Position")).toLongLong(), 6e6, 1e6);
    client.call(QStringLiteral("SetPosition"),
                {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/other"))),
                 QVariant::fromValue(qlonglong(1000000))});
    EXPECT_GT(client.property(QStringLiteral("Position")).toLongLong(), 4000000);

    // Next plays the next entry of the playlist.
    const QString folder = app.root.filePath(QStringLiteral("list"));
    QDir().mkpath(folder);
    const QString a = QDir(folder).filePath(QStringLiteral("a.ogg"));
    const QString b = QDir(folder).filePath(QStringLiteral("b.ogg"));
    ASSERT_TRUE(QFile::copy(clip(ClipKind::AudioOnly), a));
    ASSERT_TRUE(QFile::copy(clip(ClipKind::AudioOnly), b));
    app.dialogs.queueFileAnswer(QStringList{b, a});
    form->Open1Click();
    ASSERT_EQ(form->currentFile(), a);
    ASSERT_TRUE(waitFor([&] { return settledAndPlaying(form); }));
    EXPECT_TRUE(client.property(QStringLiteral("CanGoNext")).toBool());
    client.call(QStringLiteral("Next"));
    EXPECT_EQ(form->currentFile(), b);
    EXPECT_TRUE(client.property(QStringLiteral("CanGoPrevious")).toBool());
    EXPECT_FALSE(client.property(QStringLiteral("CanGoNext")).toBool());
}

TEST(Mpris, NoSessionBusLeavesThePlayerRunning) {
    AppFixture app;
    TForm1 *form = app.start();
    MediaKeys keys(form->core(), form->mediaWindowHooks(),
                   QDBusConnection(QStringLiteral("not connected")));
    EXPECT_FALSE(keys.registered());
}

// Network addresses open through stream playback, and the schemes say so.
TEST(Mpris, OpenUriPlaysNetworkAddressesAsStreams) {
    TestSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
    AppFixture app;
    TForm1 *form = app.start();
    app.showAndSettle();
    MediaKeys keys(form->core(), form->mediaWindowHooks(), bus.connect());
    ASSERT_TRUE(keys.registered());
    Client client(bus.connect());

    const QStringList schemes = client
                                    .property(QStringLiteral("SupportedUriSchemes"),
                                              QStringLiteral("org.mpris.MediaPlayer2"))
                                    .toStringList();
    for (const char *scheme : {"file", "mms", "mmsh", "http", "https", "rtsp"})
        EXPECT_TRUE(schemes.contains(QString::fromLatin1(scheme))) << scheme;

    QFile audio(clip(ClipKind::AudioOnly));
    ASSERT_TRUE(audio.open(QIODevice::ReadOnly));
    HttpServer server;
    ASSERT_TRUE(server.listen());
    server.setPage(QStringLiteral("/radio.ogg"), {200, "audio/ogg", audio.readAll(), 0});
    const QString url = server.url(QStringLiteral("/radio.ogg"));
    const QDBusMessage opened = client.call(QStringLiteral("OpenUri"), {url});
    EXPECT_EQ(opened.type(), QDBusMessage::ReplyMessage) << opened.errorMessage().toStdString();
    ASSERT_TRUE(
        waitFor([&] { return form->source().mode() == SourceMode::Url && playing(form); }, 15000));
    EXPECT_EQ(form->core().statusPanel(0), QStringLiteral("Playing from ") + url);

    // Anything else is refused without a change.
    client.call(QStringLiteral("OpenUri"), {QStringLiteral("fd://0")});
    EXPECT_EQ(form->source().mode(), SourceMode::Url);
}

// Desktops match the player to its installed entry by DesktopEntry; LoopStatus is the playlist's
// Repeat both ways (and says so when it changes); there is no shuffle, so no Shuffle.
TEST(Mpris, DesktopEntryAndLoopStatus) {
    TestSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
    AppFixture app;
    TForm1 *form = app.start();
    app.showAndSettle();
    MediaKeys keys(form->core(), form->mediaWindowHooks(), bus.connect());
    ASSERT_TRUE(keys.registered());
    Client client(bus.connect());

    const QString entry =
        client.property(QStringLiteral("DesktopEntry"), QStringLiteral("org.mpris.MediaPlayer2"))
            .toString();
    EXPECT_EQ(entry, QStringLiteral("org.marlowen.ZUVPlayer"));
    EXPECT_TRUE(QFile::exists(QStringLiteral(ZUV_SOURCE_DIR "/resources/linux/") + entry +
                              QStringLiteral(".desktop")));

    ChangeListener listener;
    ASSERT_TRUE(client.bus().connect(QString(), kPath,
                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                     QStringLiteral("PropertiesChanged"), &listener,
                                     SLOT(onChanged(QString, QVariantMap, QStringList))));
    EXPECT_EQ(client.property(QStringLiteral("LoopStatus")).toString(), QStringLiteral("None"));
    form->ui.CheckBox1->click(); // the window's Repeat box
    EXPECT_EQ(client.property(QStringLiteral("LoopStatus")).toString(), QStringLiteral("Track"));
    EXPECT_TRUE(waitFor([&] {
        return listener.changed.value(QStringLiteral("LoopStatus")) == QStringLiteral("Track");
    }));

    struct Case {
        const char *set;
        bool repeat;
    } const cases[] = {{"None", false}, {"Playlist", true}, {"None", false}, {"Track", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set);
        EXPECT_TRUE(client.setProperty(QStringLiteral("LoopStatus"), QString::fromLatin1(c.set)));
        EXPECT_EQ(form->core().commands().isChecked(QStringLiteral("Repeat1")), c.repeat);
        EXPECT_EQ(form->ui.CheckBox1->isChecked(), c.repeat);
    }
    EXPECT_FALSE(client.property(QStringLiteral("Shuffle")).isValid());
}

#include "mpris_test.moc"
