/*
 * Follows an update from the version page to the started release: version texts and addresses,
 * signatures, the check itself and the new-version dialog. The UpdateCheckTest fixture points an
 * in-memory registry at a local HTTP server and records hooks, messages and shell calls. A test
 * publishes pages, calls runCheck() and reads those records. For a newer version, autoDownload
 * decides the route: off shows the version, on downloads the release and starts it if its
 * signature fits the key in the registry.
 */
#include "platform/registry.h"
#include "platform/shell.h"
#include "support/app_fixture.h"
#include "support/httpserver.h"
#include "support/recordingshell.h"
#include "support/scripteddialogservice.h"
#include "tools/newversiondialog.h"
#include "tools/updatecheck.h"
#include "tools/websettings.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sodium.h>

using namespace Qt::StringLiterals;

namespace zuv {
namespace {

// A signing key pair of the tests' own; the program's default key never signs anything here.
struct TestKey {
    // Raw key bytes in libsodium's fixed sizes: 32 for the public key and 64 for the secret one.
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];

    // sodium_init() returns 0 the first time, 1 when it has already run and -1 on failure, so
    // several keys can be made in one process. It has to come before the key pair is generated.
    TestKey() {
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(publicKey, secretKey);
    }
    // The length is passed explicitly because a key may contain zero bytes, which would end a C
    // string early. 32 bytes become 44 Base64 characters.
    QString publicBase64() const {
        return QString::fromLatin1(
            QByteArray(reinterpret_cast<const char *>(publicKey), sizeof publicKey).toBase64());
    }
    // Returns the signature alone, without the data. libsodium writes straight into the buffer, so
    // it must have its full 64 bytes beforehand; the length pointer may be null because that size
    // is fixed.
    QByteArray sign(const QByteArray &data) const {
        QByteArray signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(data.constData()),
                             quint64(data.size()), secretKey);
        return signature;
    }
};

// A version is made of digit groups with single dots between them. "12345678" with 8 characters
// passes and "123456789" with 9 does not. Nothing is trimmed, so "0.7 " is refused. The strictness
// matters because the text becomes part of an address and of a local file name, where "/../x"
// would point elsewhere.
TEST(UpdateTextTest, VersionPagesAndReleaseNames) {
    const struct {
        const char *text;
        bool version;
    } cases[] = {{"0.66", true},       {"0.7", true},        {"1.0.12", true}, {"12345678", true},
                 {"123456789", false}, {"0.67.1.23", false}, {"", false},      {"0.6a", false},
                 {"/../x", false},     {"0..7", false},      {".7", false},    {"0.7 ", false}};
    for (const auto &c : cases)
        EXPECT_EQ(isVersionText(QString::fromLatin1(c.text)), c.version) << c.text;
    // The dots are dropped for the file name: "0.7" gives "07" and "0.67" gives "067".
    EXPECT_EQ(releaseAddress(u"http://h.example"_s, u"0.7"_s).toString(),
              u"http://h.example/zuvplayer07.exe"_s);
    EXPECT_EQ(releaseAddress(u"h.example"_s, u"0.67"_s).toString(),
              u"http://h.example/zuvplayer067.exe"_s);
    EXPECT_EQ(releaseFileName(u"0.7"_s), u"zuvplayer07.exe"_s);
    EXPECT_EQ(changesAddress(u"h.example"_s).toString(),
              u"http://h.example/zuvplayer/changes.htm"_s);
    // Without a host the address is invalid, not a relative one.
    EXPECT_FALSE(releaseAddress(QString(), u"0.7"_s).isValid());
}

// Starts from one matching set of data, signature and key, then changes one of the three at a
// time; each change must turn the result to false.
TEST(UpdateSignatureTest, AcceptsOnlyTheKeysSignatureOfTheSameBytes) {
    const TestKey key;
    const TestKey other;
    const QByteArray release = "release bytes";
    const QByteArray signature = key.sign(release);
    EXPECT_TRUE(verifyReleaseSignature(release, signature, key.publicBase64()));
    // A signature file may hold the 64 raw bytes or their Base64 text, here with a line end after
    // it.
    EXPECT_TRUE(verifyReleaseSignature(release, signature.toBase64() + "\n", key.publicBase64()));
    EXPECT_FALSE(verifyReleaseSignature(release + "x", signature, key.publicBase64()));
    EXPECT_FALSE(verifyReleaseSignature(release, other.sign(release), key.publicBase64()));
    EXPECT_FALSE(verifyReleaseSignature(release, signature, other.publicBase64()));
    // One byte short of the 64 that a signature needs.
    EXPECT_FALSE(verifyReleaseSignature(release, signature.left(63), key.publicBase64()));
    EXPECT_FALSE(verifyReleaseSignature(release, QByteArray(), key.publicBase64()));
    // A key text that can't be decoded to a key means refusal, not a skipped check.
    EXPECT_FALSE(verifyReleaseSignature(release, signature, u"not a key"_s));
    // The project key is a valid key that these tests' signatures do not match.
    EXPECT_FALSE(
        verifyReleaseSignature(release, signature, QString::fromLatin1(kDefaultUpdatePublicKey)));
    EXPECT_EQ(QByteArray::fromBase64(kDefaultUpdatePublicKey).size(), 32);
}

class UpdateCheckTest : public ::testing::Test {
protected:
    // The server has to be listening before its host setting is stored. The test key goes into the
    // registry so that it is used in place of the built-in one, and signatures made with
    // key.sign() are accepted.
    void SetUp() override {
        ASSERT_TRUE(server.listen());
        ASSERT_TRUE(setWebSetting(*registry, "WebHost", server.hostSetting()));
        ASSERT_TRUE(setWebSetting(*registry, kUpdatePublicKeyValue, key.publicBase64()));
        QStringList args{u"zuvplayer"_s};
        // Built from nothing, with its folders under the temporary home, so downloads and
        // hand-over files vanish with the fixture.
        QProcessEnvironment env;
        env.insert(u"ZUVPLAYER_HOME"_s, home.path());
        env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
        env.insert(u"XDG_RUNTIME_DIR"_s, home.filePath(u"run"_s));
        paths = ProgramPaths::resolve(args, home.filePath(u"bin"_s), env);
        // The hooks write into the fixture's members, which the tests compare afterwards.
        // autoDownload is read through a hook when needed, so a test can still set it after
        // SetUp().
        check = std::make_unique<UpdateCheck>(
            &network, registry.get(), dialogs, shell, paths,
            UpdateCheck::Hooks{[this](const QString &text) { statuses.append(text); },
                               [this] { ++broughtForward; }, [this] { return autoDownload; },
                               [this](const QString &latest) { shownVersions.append(latest); },
                               [this] { ++ended; }, [](const QString &) {}});
    }

    // The spy exists before CheckNow(), so a check that finishes within the call is counted too.
    // The count is tested first because wait() waits for a further signal and would run out its 10
    // seconds if the only one had already come.
    void runCheck(bool silent) {
        QSignalSpy done(check.get(), &UpdateCheck::finished);
        check->CheckNow(silent);
        ASSERT_TRUE(done.count() > 0 || done.wait(10000));
    }

    // Publishes version 0.67 with its release and signature. A null signature, as from
    // QByteArray(), makes the signature page a 404. An array that is empty but not null would be
    // served as an empty file, so the difference matters to callers.
    void publishRelease(const QByteArray &data, const QByteArray &signature) {
        server.setPage(u"/zuvplayerupdate.htm"_s, "0.67");
        server.setPage(u"/zuvplayer067.exe"_s, {200, "application/octet-stream", data});
        server.setPage(u"/zuvplayer067.exe.sig"_s,
                       signature.isNull()
                           ? test::HttpServer::Page{404, "text/html", "Not Found"}
                           : test::HttpServer::Page{200, "application/octet-stream", signature});
    }

    QString programFile(const QString &name) const { return paths.programFile(name); }
    // The message names the release address even when the signature or the start was at fault, so
    // one text serves the different failures.
    QString downloadError() const {
        return u"ZUV Player encountered an error while downloading "_s +
               server.url(u"/zuvplayer067.exe"_s);
    }

    TestKey key;
    QTemporaryDir home;
    test::HttpServer server;
    std::unique_ptr<RegistryStore> registry = RegistryStore::openInMemory();
    ScriptedDialogService dialogs;
    RecordingShell shell;
    QNetworkAccessManager network;
    ProgramPaths paths;
    // Declared after the network, registry, dialogs, shell and paths it is given, so it is
    // destroyed before them.
    std::unique_ptr<UpdateCheck> check;
    bool autoDownload = false;
    QStringList statuses;
    QStringList shownVersions;
    int broughtForward = 0;
    int ended = 0;
};

// The version is found inside HTML tags and equals the program's own 0.66. A manual check reports
// this; a silent one says nothing.
TEST_F(UpdateCheckTest, SameVersionIsUpToDateAndSilentAtStartUp) {
    server.setPage(u"/zuvplayerupdate.htm"_s, "<html><body>0.66</body></html>");
    runCheck(false);
    EXPECT_EQ(dialogs.messageTexts(), QStringList{UpdateCheck::upToDateText()});
    EXPECT_EQ(dialogs.messageTexts().first(), u"Your version of ZUV Player is up to date."_s);
    // The manual check brings the window forward once, along with its message.
    EXPECT_EQ(broughtForward, 1);
    dialogs.clear();
    runCheck(true);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    // A silent check leaves the next one loud again.
    runCheck(false);
    EXPECT_EQ(dialogs.messageTexts().size(), 1);
    // Three checks make three requests for the version page: no answer is reused and no release is
    // asked for.
    EXPECT_EQ(server.requests(), QStringList(3, u"/zuvplayerupdate.htm"_s));
}

// Each kind of page is checked twice, first manually with a message expected and then silently
// with none.
TEST_F(UpdateCheckTest, ErrorPagesBinaryPagesAndNoServerMeanNoConnection) {
    const QByteArray errorPage = "<html><body>" + QByteArray(200, 'e') + "</body></html>";
    const struct {
        const char *name;
        test::HttpServer::Page page;
        bool served;
    } cases[] = {
        {"200 characters", {200, "text/html", errorPage}, true},
        {"binary", {200, "application/octet-stream", QByteArray("\x00\x01\xff\x7f", 4)}, true},
        {"short junk", {200, "text/plain", "0.6x"}, true},
        {"not found", {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The 404 page carries a valid newer version as its text, so this case passes only if the
        // status code is taken into account.
        if (c.served)
            server.setPage(u"/zuvplayerupdate.htm"_s, c.page);
        else
            server.setPage(u"/zuvplayerupdate.htm"_s, {404, "text/html", "0.67"});
        dialogs.clear();
        runCheck(false);
        EXPECT_EQ(dialogs.messageTexts(), QStringList{UpdateCheck::noConnectionText()});
        dialogs.clear();
        runCheck(true);
        EXPECT_TRUE(dialogs.messages().isEmpty());
    }
    EXPECT_TRUE(shownVersions.isEmpty());
    EXPECT_TRUE(shell.calls().isEmpty());
}

// The line end after the version is removed before it is shown. The check is a silent one, yet the
// new version is still reported: silence covers just the messages without news.
TEST_F(UpdateCheckTest, NewVersionShowsTheDialogWithoutAutomaticDownload) {
    server.setPage(u"/zuvplayerupdate.htm"_s, "0.67\n");
    runCheck(true);
    EXPECT_EQ(shownVersions, QStringList{u"0.67"_s});
    EXPECT_TRUE(dialogs.messages().isEmpty());
    // With autoDownload off the release is not even requested.
    EXPECT_EQ(server.requestCount(u"/zuvplayer067.exe"_s), 0);
}

TEST_F(UpdateCheckTest, SignedReleaseIsDownloadedHandedOverAndStarted) {
    autoDownload = true;
    // 19 bytes repeated 5000 times make 95,000, more than a single TCP segment can carry.
    const QByteArray release = QByteArray("#!/bin/sh\necho new\n").repeated(5000);
    publishRelease(release, key.sign(release));
    runCheck(false);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messageTexts().join(u'|').toStdString();
    EXPECT_EQ(statuses,
              (QStringList{u"0.67 version was released! Downloading now, please wait..."_s,
                           u"Download complete."_s}));
    const QString local = programFile(u"zuvplayer067.exe"_s);
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), release);
    // The release is started as a process, which needs the execute permission that a newly written
    // file doesn't have by itself.
    EXPECT_TRUE(file.permissions() & QFile::ExeOwner);
    // No partial file may remain beside the finished release.
    EXPECT_FALSE(QFile::exists(local + u".part"_s));
    QFile info(programFile(u"updateinfo.zuv"_s));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    // The hand-over names the downloaded release, the one file the next start may delete.
    EXPECT_EQ(info.readAll(), QFile::encodeName(local) + "\r\n");
    ASSERT_EQ(shell.calls().size(), 1);
    EXPECT_EQ(shell.calls()[0].kind, RecordingShell::Kind::Process);
    EXPECT_EQ(shell.calls()[0].target, local);
    // The program is asked to end once, after the release was started; when the start fails, the
    // count stays 0.
    EXPECT_EQ(ended, 1);
}

// The data is the same in every case and only the signature varies, so each refusal comes from the
// signature check. The cases can share a folder because a refused release leaves neither a final,
// a partial nor a hand-over file behind.
TEST_F(UpdateCheckTest, UnsignedOrForeignReleaseIsRefusedLikeAFailedDownload) {
    autoDownload = true;
    const QByteArray release = "release";
    const TestKey stranger;
    const struct {
        const char *name;
        QByteArray signature;
    } cases[] = {
        {"signed by another key", stranger.sign(release)},
        {"signature of other bytes", key.sign("other")},
        {"garbage signature", "garbage"},
        {"no signature file", QByteArray()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        publishRelease(release, c.signature);
        dialogs.clear();
        // Even a silent check reports this, unlike a missing connection: a new version was found
        // and its download came to nothing.
        runCheck(true);
        EXPECT_EQ(dialogs.messageTexts(), QStringList{downloadError()});
        EXPECT_FALSE(QFile::exists(programFile(u"zuvplayer067.exe"_s)));
        EXPECT_FALSE(QFile::exists(programFile(u"zuvplayer067.exe.part"_s)));
        EXPECT_FALSE(QFile::exists(programFile(u"updateinfo.zuv"_s)));
    }
    EXPECT_TRUE(shell.calls().isEmpty());
    EXPECT_EQ(ended, 0);
}

// Two failures at different stages. First the version page names a release that the server doesn't
// have; then the release arrives properly signed but the shell reports that it could not be
// started.
TEST_F(UpdateCheckTest, MissingReleaseAndUnstartableReleaseKeepTheProgramRunning) {
    autoDownload = true;
    server.setPage(u"/zuvplayerupdate.htm"_s, "0.67");
    runCheck(false);
    EXPECT_EQ(dialogs.messageTexts(), QStringList{downloadError()});

    const QByteArray release = "release";
    publishRelease(release, key.sign(release));
    // Makes the recording shell answer process starts with failure, which the check must take as a
    // failed update.
    shell.setResult(RecordingShell::Kind::Process, false);
    dialogs.clear();
    runCheck(false);
    EXPECT_EQ(dialogs.messageTexts(), QStringList{downloadError()});
    // A release that did not start leaves no hand-over.
    EXPECT_FALSE(QFile::exists(programFile(u"updateinfo.zuv"_s)));
    EXPECT_EQ(ended, 0);
}

// SetUp() stored a host and the check object already exists, so removing the value works only
// because the host is read when a check runs. No request goes out in either case.
TEST_F(UpdateCheckTest, WithoutAHostOnlyTheManualCheckSaysSo) {
    ASSERT_TRUE(
        DeleteRegValue(*registry, Hive::CurrentUser, u"Software\\Marlowen\\ZUVPlayer\\WebHost"_s));
    runCheck(true);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    runCheck(false);
    EXPECT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(NewVersionDialogTest, ShowsVersionsAndOpensTheReleaseAndChanges) {
    RecordingShell shell;
    bool startupCheck = true;
    TForm11 form;
    // Gives the dialog the shell, a source for the host, and a getter and setter for the start-up
    // option. This comes before showRelease(), whose check box state is read through the getter.
    form.attach({&shell, [] { return u"h.example"_s; }, [&] { return startupCheck; },
                 [&](bool on) { startupCheck = on; }});
    form.showRelease(u"0.7"_s);
    EXPECT_TRUE(form.isVisible());
    // The current version is the program's own; only the latest one is passed in.
    EXPECT_EQ(form.CurrentLabel->text(), u"Current Version: 0.66"_s);
    EXPECT_EQ(form.LatestLabel->text(), u"Latest Version: 0.7"_s);
    EXPECT_TRUE(form.CheckBox1->isChecked());
    // The click turns the box off, and the setter carries that into startupCheck at once, without
    // closing the dialog.
    form.CheckBox1->click();
    EXPECT_FALSE(startupCheck);
    form.DownloadClick();
    form.ChangesClick();
    ASSERT_EQ(shell.calls().size(), 2);
    EXPECT_EQ(shell.calls()[0].target, u"http://h.example/zuvplayer07.exe"_s);
    EXPECT_EQ(shell.calls()[1].target, u"http://h.example/zuvplayer/changes.htm"_s);
}

} // namespace
} // namespace zuv
