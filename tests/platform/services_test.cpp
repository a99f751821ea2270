#include "platform/dataprotection.h"
#include "platform/paths.h"
#include "platform/power.h"
#include "platform/processes.h"
#include "platform/shell.h"
#include "platform/singleinstance.h"
#include "support/recordingpower.h"
#include "support/recordingshell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QResource>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace zuv;

namespace {

// Replaces what the file held. Empty bytes count as success and leave an empty file, which is how
// the tests make their marker files.
bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A missing file reads as empty, so a test can poll for output before the file exists, but cannot
// tell the two apart by this alone.
QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps the permission bits with setuid, setgid and sticky, and drops the file type. A failed stat
// gives 0, so comparing with 0600 or 0700 also fails when the file is missing.
mode_t modeOf(const QString &path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// ---------------------------------------------------------------- processes

// WinExecThen's result, waited for here; -1 when none came.
int execResult(const QString &commandLine, int timeoutMs) {
    QObject context;
    int result = -1;
    WinExecThen(commandLine, timeoutMs, &context, [&result](int r) { result = r; });
    if (!QTest::qWaitFor([&result] { return result != -1; }, 20000))
        return -1;
    return result;
}

TEST(WinExecThen, ReportsTheEndOfTheProcessOrWhyItCouldNotStart) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString notExecutable = folder.filePath(QStringLiteral("plain.txt"));
    ASSERT_TRUE(writeFile(notExecutable, "just text\n"));
    const QString badFormat = folder.filePath(QStringLiteral("garbage"));
    ASSERT_TRUE(writeFile(badFormat, QByteArray("\x7f\x45\x4c\x46garbage", 11)));
    ASSERT_TRUE(
        QFile::setPermissions(badFormat, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    struct Case {
        QString commandLine;
        int expected;
    };
    const Case cases[] = {
        {QStringLiteral("/bin/true"), WaitObject0},
        {QStringLiteral("sh -c \"exit 3\""), WaitObject0}, // the exit code does not matter
        {QStringLiteral("/no/such/program --flag"), ErrorFileNotFound},
        {QStringLiteral("zuv-no-such-program-on-path"), ErrorFileNotFound},
        {QStringLiteral("   "), ErrorFileNotFound},
        {QStringLiteral("\"") + notExecutable + u'"', ErrorAccessDenied},
        {folder.path(), ErrorAccessDenied},
        {badFormat, ErrorBadExeFormat},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.commandLine.toStdString());
        EXPECT_EQ(execResult(c.commandLine, 10000), c.expected);
    }
}

// Writes a shell script into the folder and returns its path.
QString script(const QTemporaryDir &folder, const QString &name, const QByteArray &body) {
    const QString path = folder.filePath(name);
    // The name may include a subfolder, so that is made first. The steps stop at the first failure
    // and give an empty string, which callers must check before they run the result.
    return QDir().mkpath(QFileInfo(path).path()) && writeFile(path, "#!/bin/sh\n" + body) &&
                   QFile::setPermissions(path,
                                         QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
               ? path
               : QString();
}

TEST(WinExecThen, SplitsTheCommandLineAtBlanksOutsideDoubleQuotes) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString program = script(folder, QStringLiteral("my scripts/args"),
                                   "printf '%s|' \"$@\" > \"$(dirname \"$0\")/out\"\n");
    ASSERT_FALSE(program.isEmpty());
    // Three double quotes stand for one literal double quote.
    const QString commandLine =
        u'"' + program + QStringLiteral("\" one  \"two words\" \"say \"\"\"hi\"\"\"\"");
    ASSERT_EQ(execResult(commandLine, 10000), WaitObject0);
    EXPECT_EQ(readFile(folder.filePath(QStringLiteral("my scripts/out"))),
              "one|two words|say \"hi\"|");
}

TEST(WinExecThen, KeepsEventsFlowingAndLeavesALateProcessRunning) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString go = folder.filePath(QStringLiteral("go"));
    const QString done = folder.filePath(QStringLiteral("done"));
    // The process waits for a file that only an event handler of ours creates.
    const QString program = script(folder, QStringLiteral("wait-for-go"),
                                   "while [ ! -e \"$1\" ]; do sleep 0.02; done\ntouch \"$2\"\n");
    ASSERT_FALSE(program.isEmpty());
    const QString commandLine = QStringLiteral("%1 %2 %3").arg(program, go, done);

    QObject context; // drops the timer should the test end early
    QTimer::singleShot(50, &context, [&] { writeFile(go, {}); });
    EXPECT_EQ(execResult(commandLine, -1), WaitObject0);
    EXPECT_TRUE(QFileInfo::exists(done));

    ASSERT_TRUE(QFile::remove(go) && QFile::remove(done));
    EXPECT_EQ(execResult(commandLine, 100), WaitTimeout);
    ASSERT_TRUE(writeFile(go, {}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(done); }, 10000))
        << "the process did not run on after the time-out";
}

// Registers ":/EXEFILE/..." from a resource file made with rcc for the test.
class ExtractResTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        const QString rcc =
            QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/rcc");
        // A skip here keeps the test body from running, but TearDown still follows, with rccFile
        // empty.
        if (!QFileInfo(rcc).isExecutable())
            GTEST_SKIP() << "rcc not found at " << rcc.toStdString();
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("EXEFILE")));
        ASSERT_TRUE(writeFile(folder.filePath(QStringLiteral("EXEFILE/profile.prx")), content));
        // Prefix and file path together give :/EXEFILE/profile.prx, so the folder and file name
        // here are the first two arguments the tests pass to ExtractRes. rcc finds the file
        // relative to the folder of test.qrc.
        ASSERT_TRUE(writeFile(folder.filePath(QStringLiteral("test.qrc")),
                              "<RCC><qresource prefix=\"/\"><file>EXEFILE/profile.prx</file>"
                              "</qresource></RCC>"));
        QProcess process;
        process.setWorkingDirectory(folder.path());
        process.start(rcc, {QStringLiteral("--binary"), QStringLiteral("-o"),
                            QStringLiteral("test.rcc"), QStringLiteral("test.qrc")});
        // Also false when rcc did not start at all, so the exit code is looked at only after a
        // completed run.
        ASSERT_TRUE(process.waitForFinished(30000) && process.exitCode() == 0)
            << process.readAllStandardError().toStdString();
        rccFile = folder.filePath(QStringLiteral("test.rcc"));
        ASSERT_TRUE(QResource::registerResource(rccFile));
    }
    // Runs even after SetUp failed or skipped, hence the check. The resource is unregistered while
    // its file still exists, since the folder member is destroyed later.
    void TearDown() override {
        if (!rccFile.isEmpty())
            QResource::unregisterResource(rccFile);
    }

    QTemporaryDir folder;
    QString rccFile;
    // UTF-16 text with a byte-order mark, as the profiles are: every byte must survive.
    const QByteArray content = QByteArray("\xff\xfe<\0p\0>\0\r\0\n\0\0\0", 14).repeated(50);
};

TEST_F(ExtractResTest, WritesTheResourceByteForByteOverAnyOldFile) {
    const QString target = folder.filePath(QStringLiteral("out.prx"));
    // The resource has 14 * 50 = 700 bytes. Overwriting these 5000 without cutting the file would
    // leave 4300 old bytes at the end.
    ASSERT_TRUE(writeFile(target, QByteArray(5000, 'x'))); // longer than the resource
    ASSERT_TRUE(ExtractRes(QStringLiteral("EXEFILE"), QStringLiteral("profile.prx"), target));
    EXPECT_EQ(readFile(target), content);
}

TEST_F(ExtractResTest, FailsForAMissingResourceOrAnUnwritableFile) {
    const QString target = folder.filePath(QStringLiteral("keep.prx"));
    // Both failed lookups must leave this text in place, so the resource has to be found before
    // the target is opened for writing, which would empty it.
    ASSERT_TRUE(writeFile(target, "old"));
    EXPECT_FALSE(ExtractRes(QStringLiteral("EXEFILE"), QStringLiteral("missing.prx"), target));
    EXPECT_FALSE(ExtractRes(QStringLiteral("OTHER"), QStringLiteral("profile.prx"), target));
    EXPECT_EQ(readFile(target), "old");
    EXPECT_FALSE(ExtractRes(QStringLiteral("EXEFILE"), QStringLiteral("profile.prx"),
                            folder.filePath(QStringLiteral("no/such/folder/out.prx"))));
}

// ---------------------------------------------------------------- shell

TEST(RecordingShell, RecordsCallsInOrderAndAnswersPerKind) {
    RecordingShell shell;
    // Changes the answer for one kind; documents and URLs still succeed without being set. A
    // refused call is recorded like the others, as the third entry below shows.
    shell.setResult(RecordingShell::Kind::Process, false);
    EXPECT_TRUE(shell.openDocument(QStringLiteral("/help/index.html")));
    EXPECT_TRUE(shell.openUrl(QUrl(QStringLiteral("http://example.org/zuv"))));
    EXPECT_FALSE(shell.startProcess(QStringLiteral("/opt/zuv/zuvremotechat"),
                                    {QStringLiteral("mms://host:2032")},
                                    QStringLiteral("/opt/zuv")));
    using Call = RecordingShell::Call;
    using Kind = RecordingShell::Kind;
    EXPECT_EQ(shell.calls(),
              (QList<Call>{{Kind::Document, QStringLiteral("/help/index.html"), {}, {}},
                           {Kind::Url, QStringLiteral("http://example.org/zuv"), {}, {}},
                           {Kind::Process,
                            QStringLiteral("/opt/zuv/zuvremotechat"),
                            {QStringLiteral("mms://host:2032")},
                            QStringLiteral("/opt/zuv")}}));
}

TEST(QtShell, StartsDetachedProgramsInTheirFolderAndRefusesWhatCannotWork) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QtShell shell;
    // The output path is relative, so both the place where the file turns up and the text in it
    // depend on the working folder.
    ASSERT_TRUE(shell.startProcess(QStringLiteral("/bin/sh"),
                                   {QStringLiteral("-c"), QStringLiteral("pwd > where.txt")},
                                   folder.path()));
    const QString out = folder.filePath(QStringLiteral("where.txt"));
    // A detached program leaves nothing to wait on. The shell creates the file before pwd has
    // written to it, so the loop waits for the line end and not just for the file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return readFile(out).endsWith('\n'); }, 10000));
    // Both sides are made canonical because the temporary folder may be reached through a symbolic
    // link, and pwd may then spell the path differently.
    EXPECT_EQ(QDir(QString::fromLocal8Bit(readFile(out).trimmed())).canonicalPath(),
              QDir(folder.path()).canonicalPath());

    EXPECT_FALSE(shell.startProcess(QStringLiteral("/no/such/zuvremotechat"), {}));
    EXPECT_FALSE(shell.startProcess(QString(), {}));
    EXPECT_FALSE(shell.openDocument(folder.filePath(QStringLiteral("missing.html"))));
    EXPECT_FALSE(shell.openDocument(QString()));
    EXPECT_FALSE(shell.openUrl(QUrl()));
}

// The opener's verdict comes after the call: xdg-open's "no method available" (3), or no
// xdg-open at all, reaches the caller; a target that opened does not.
TEST(QtShell, ReportsWhenNothingCouldOpenTheTarget) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString document = folder.filePath(QStringLiteral("help.mht"));
    ASSERT_TRUE(writeFile(document, "MIME-Version: 1.0\r\n"));
    const QString opened = folder.filePath(QStringLiteral("opened.txt"));
    const QString opener = folder.filePath(QStringLiteral("xdg-open"));
    const QByteArray path = qgetenv("PATH");
    struct Case {
        const char *script; // empty: no xdg-open on the PATH
        bool fails;
    };
    for (const Case &c : {Case{"echo \"$1\" >> \"$(dirname \"$0\")/opened.txt\"", false},
                          Case{"exit 3", true}, Case{"", true}}) {
        SCOPED_TRACE(c.script);
        QFile::remove(opener);
        if (*c.script) {
            ASSERT_TRUE(writeFile(opener, QByteArray("#!/bin/sh\n") + c.script + "\n"));
            ASSERT_TRUE(QFile::setPermissions(opener, QFile::ReadOwner | QFile::ExeOwner));
        }
        qputenv("PATH", folder.path().toLocal8Bit() + (*c.script ? ":" + path : QByteArray()));
        QtShell shell;
        int failures = 0;
        ASSERT_TRUE(shell.openDocument(document, [&] { ++failures; }));
        ASSERT_TRUE(
            shell.openUrl(QUrl(QStringLiteral("http://example.org/zuv")), [&] { ++failures; }));
        qputenv("PATH", path);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return c.fails ? failures == 2 : readFile(opened).count('\n') == 2; }, 10000));
        QTest::qWait(100);
        EXPECT_EQ(failures, c.fails ? 2 : 0);
    }
    QList<QByteArray> targets = readFile(opened).trimmed().split('\n');
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(targets, (QList<QByteArray>{document.toLocal8Bit(), "http://example.org/zuv"}));
}

// ---------------------------------------------------------------- program folders

class ProgramPathsTest : public ::testing::Test {
protected:
    // The environment starts empty and gets just these variables, so the user's real settings
    // cannot affect resolve. Of the folders, only bin is created here; home, data and config do
    // not exist yet.
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        executable = path(QStringLiteral("bin"));
        ASSERT_TRUE(QDir().mkpath(executable));
        environment.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.path());
    }
    QString path(const QString &relative) const { return root.filePath(relative); }

    QTemporaryDir root;
    QString executable;
    QProcessEnvironment environment;
};

TEST_F(ProgramPathsTest, ProgramFolderComesFromCommandLineEnvironmentOrExecutable) {
    struct Case {
        const char *name;
        QStringList args;
        QString zuvplayerHome;
        bool executableWritable;
        QString expectedFolder;
        QStringList expectedArgs;
    };
    const QString prog = QStringLiteral("zuvplayer");
    // Serves as the folder that cannot be written. Taking away write permission would not have
    // that effect for root, while a folder that does not exist fails for everyone.
    const QString missingBin = path(QStringLiteral("missing/bin"));
    // Together the cases fix the order: the --home option, then ZUVPLAYER_HOME, then the
    // executable's folder, then the data folder. The option leaves the arguments even when its
    // folder is missing or unusable: zuvplayer /t --home X BBC One becomes zuvplayer /t BBC One.
    const Case cases[] = {
        {"beside the executable",
         {prog, QStringLiteral("film.avi")},
         {},
         true,
         executable,
         {prog, QStringLiteral("film.avi")}},
        {"data folder when the executable's is not writable",
         {prog},
         {},
         false,
         path(QStringLiteral("data/zuvplayer")),
         {prog}},
        {"environment",
         {prog},
         path(QStringLiteral("envhome")),
         true,
         path(QStringLiteral("envhome")),
         {prog}},
        {"option beats environment, only it is removed",
         {prog, QStringLiteral("/t"), QStringLiteral("--home"), path(QStringLiteral("opt")),
          QStringLiteral("BBC"), QStringLiteral("One")},
         path(QStringLiteral("envhome")),
         true,
         path(QStringLiteral("opt")),
         {prog, QStringLiteral("/t"), QStringLiteral("BBC"), QStringLiteral("One")}},
        {"option with equals sign",
         {prog, QStringLiteral("--home=") + path(QStringLiteral("eq"))},
         {},
         true,
         path(QStringLiteral("eq")),
         {prog}},
        {"option without folder is dropped",
         {prog, QStringLiteral("--home")},
         {},
         true,
         executable,
         {prog}},
        {"unusable override falls through",
         {prog, QStringLiteral("--home"), QStringLiteral("/proc/zuv-cannot-exist")},
         {},
         true,
         executable,
         {prog}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env = environment;
        if (!c.zuvplayerHome.isEmpty())
            env.insert(QStringLiteral("ZUVPLAYER_HOME"), c.zuvplayerHome);
        // resolve takes the option out of the list it is given, so each case works on a copy.
        QStringList args = c.args;
        const ProgramPaths paths =
            ProgramPaths::resolve(args, c.executableWritable ? executable : missingBin, env);
        EXPECT_EQ(paths.programFolder(), c.expectedFolder);
        // Holds for folders that did not exist before, such as envhome and opt, so resolve creates
        // the one it picks.
        EXPECT_TRUE(QFileInfo(paths.programFolder()).isDir());
        EXPECT_EQ(args, c.expectedArgs);
        EXPECT_EQ(paths.programFile(QStringLiteral("lang.pak")),
                  c.expectedFolder + QStringLiteral("/lang.pak"));
    }
}

TEST_F(ProgramPathsTest, FallsBackToHomeAndNeverTheCurrentFolder) {
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    // The XDG rules say that a relative path here is to be ignored. Taken at its word, it would
    // depend on where the program was started.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("relative/config"));
    const QString current = QDir::currentPath();
    // The current folder is made one that can be written, so a path wrongly resolved against it
    // would succeed and show up in the checks. The change affects the whole process and is undone
    // right after the call.
    ASSERT_TRUE(QDir::setCurrent(root.path()));
    QStringList args{QStringLiteral("zuvplayer")};
    // Qt treats an empty path as the current folder, so an empty executable folder must be passed
    // over explicitly to reach the one below HOME.
    const ProgramPaths paths = ProgramPaths::resolve(args, QString(), environment);
    ASSERT_TRUE(QDir::setCurrent(current));

    EXPECT_EQ(paths.programFolder(), path(QStringLiteral("home/.local/share/zuvplayer")));
    EXPECT_EQ(paths.configFolder(), path(QStringLiteral("home/.config/zuvplayer")));
}

TEST_F(ProgramPathsTest, ConfigurationFolderIsPrivateAndHoldsTheRegistry) {
    QStringList args{QStringLiteral("zuvplayer")};
    const ProgramPaths paths = ProgramPaths::resolve(args, executable, environment);
    EXPECT_EQ(paths.configFolder(), path(QStringLiteral("config/zuvplayer")));
    EXPECT_EQ(modeOf(paths.configFolder()), 0700u);
    EXPECT_EQ(paths.registryDatabase(), path(QStringLiteral("config/zuvplayer/registry.sqlite")));
    EXPECT_EQ(paths.runtimeFolder(), root.path());

    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    // With no runtime folder in the environment, a usable folder is still promised, though the
    // test leaves open which one.
    const ProgramPaths withoutRuntime = ProgramPaths::resolve(args, executable, environment);
    EXPECT_TRUE(QFileInfo(withoutRuntime.runtimeFolder()).isDir());
}

TEST_F(ProgramPathsTest, FromArgumentsReadsTheProcessEnvironment) {
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray oldHome = qgetenv("ZUVPLAYER_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(QStringLiteral("config"))));
    qputenv("ZUVPLAYER_HOME", QFile::encodeName(path(QStringLiteral("envhome"))));
    QStringList args{QStringLiteral("zuvplayer"), QStringLiteral("clip.mkv")};
    const ProgramPaths paths = ProgramPaths::fromArguments(args);
    qputenv("XDG_CONFIG_HOME", oldConfig);
    qputenv("ZUVPLAYER_HOME", oldHome);
    // A null array means the variable was not set before. The qputenv above has left it set but
    // empty, so it has to be removed to restore the old state.
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    if (oldHome.isNull())
        qunsetenv("ZUVPLAYER_HOME");

    EXPECT_EQ(paths.programFolder(), path(QStringLiteral("envhome")));
    EXPECT_EQ(paths.configFolder(), path(QStringLiteral("config/zuvplayer")));
    EXPECT_EQ(args, (QStringList{QStringLiteral("zuvplayer"), QStringLiteral("clip.mkv")}));
}

// ---------------------------------------------------------------- single instance

// 0 when `flock -n` could take the lock at once, 1 when someone holds it.
int otherProcessTakesLock(const QString &lockFile) {
    // With -n flock gives up at once instead of waiting. When it gets the lock it holds it just
    // while true runs. If flock cannot be started, execute returns a negative number, which
    // matches neither expected value.
    return QProcess::execute(QStringLiteral("flock"), {QStringLiteral("-n"), QStringLiteral("-x"),
                                                       lockFile, QStringLiteral("true")});
}

TEST(SingleInstanceLock, LaterCopiesSeeTheLockWhileAnyCopyHoldsIt) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    // Held by pointers so that the copies can end in a chosen order, the first one before the
    // later ones.
    auto first = std::make_unique<SingleInstanceLock>(runtime.path());
    EXPECT_EQ(first->lockFilePath(), runtime.filePath(QStringLiteral("Marlowen_ZUVPlayer.lock")));
    EXPECT_TRUE(first->isHeld());
    EXPECT_FALSE(first->anotherInstanceRunning());

    auto second = std::make_unique<SingleInstanceLock>(runtime.path());
    EXPECT_TRUE(second->anotherInstanceRunning());
    first.reset();
    // As with a named mutex, the second copy's handle keeps the name alive.
    auto third = std::make_unique<SingleInstanceLock>(runtime.path());
    EXPECT_TRUE(third->anotherInstanceRunning());
    second.reset();
    third.reset();
    // With all copies gone the next one is the first again, so a lock file left in the folder must
    // not count as a running copy.
    EXPECT_FALSE(SingleInstanceLock(runtime.path()).anotherInstanceRunning());
}

TEST(SingleInstanceLock, OtherProcessesSeeItAndItSeesThem) {
    if (QStandardPaths::findExecutable(QStringLiteral("flock")).isEmpty())
        GTEST_SKIP() << "flock(1) not installed";
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QString lockFile = runtime.filePath(QStringLiteral("Marlowen_ZUVPlayer.lock"));
    {
        SingleInstanceLock lock(runtime.path());
        EXPECT_EQ(otherProcessTakesLock(lockFile), 1);
    }
    EXPECT_EQ(otherProcessTakesLock(lockFile), 0);

    // Created by the script only after it has the lock. Without this signal the check could run
    // before the other process has got that far.
    const QString ready = runtime.filePath(QStringLiteral("ready"));
    // One process that holds the lock itself, so killing it frees the lock.
    QProcess holder;
    // After -c the first extra argument is $0 and the next $1, so these are the lock file and the
    // marker. The lock belongs to descriptor 9, which sleep inherits as it replaces the shell
    // under the same process number.
    holder.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"),
                  QStringLiteral("exec 9>\"$0\"; flock -x 9; touch \"$1\"; exec sleep 30"),
                  lockFile, ready});
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(ready); }, 10000));
    EXPECT_TRUE(SingleInstanceLock(runtime.path()).anotherInstanceRunning());
    holder.kill();
    // kill only sends the signal. The lock is free once the process has ended and its descriptor
    // is closed, so the next check must wait for that.
    ASSERT_TRUE(holder.waitForFinished(10000));
    EXPECT_FALSE(SingleInstanceLock(runtime.path()).anotherInstanceRunning());
}

TEST(SingleInstanceLock, WithoutALockFileRunsAsTheFirstCopy) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    // The lock file cannot be created here. The copy then reports no other instance, so the
    // program can start, and a false answer there does not prove that the lock is held; isHeld
    // tells the two apart.
    const SingleInstanceLock lock(runtime.filePath(QStringLiteral("no/such/folder")));
    EXPECT_FALSE(lock.isHeld());
    EXPECT_FALSE(lock.anotherInstanceRunning());
}

// ---------------------------------------------------------------- data protection

TEST(DataProtector, RoundTripsAnyTextThroughAPrivateKeyFile) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString config = root.filePath(QStringLiteral("config/zuvplayer"));
    DataProtector protector(config);
    ASSERT_TRUE(protector.isReady()) << protector.errorString().toStdString();
    EXPECT_EQ(modeOf(protector.keyFilePath()), 0600u);
    EXPECT_EQ(QFileInfo(protector.keyFilePath()).size(), DataProtector::keySize);
    EXPECT_EQ(modeOf(config), 0700u);

    // Covers text outside ASCII, a character that takes two UTF-16 units, and a zero in the
    // middle, which would cut the text short if it were handled as a C string.
    const QString texts[] = {QString(), QStringLiteral("secret"),
                             QStringLiteral("p\u00e4ssw\u00f6rd \u2713 \U0001F511"),
                             QString::fromUtf8("a\0b", 3), QString(10000, u'x')};
    DataProtector sameUserLater(config); // reads the key the first one made
    for (const QString &text : texts) {
        SCOPED_TRACE(text.left(20).toStdString());
        const QString stored = protector.protect(text);
        // Empty text is stored as empty, without prefix or encryption, and must come back as an
        // empty string, not as the nullopt that marks a failure.
        if (text.isEmpty()) {
            EXPECT_TRUE(stored.isEmpty());
        } else {
            EXPECT_TRUE(stored.startsWith(u"zuv1:"));
            EXPECT_FALSE(stored.contains(text));
            EXPECT_NE(stored, protector.protect(text)) << "nonce reused";
            // Codes 33 to 126 are printable ASCII without the blank, so the result can be stored
            // as plain text on one line.
            for (const QChar c : stored)
                EXPECT_TRUE(c.unicode() > 32 && c.unicode() < 127);
        }
        EXPECT_EQ(protector.unprotect(stored), text);
        EXPECT_EQ(sameUserLater.unprotect(stored), text);
    }
}

TEST(DataProtector, RejectsTamperedForeignAndOtherUsersText) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Two folders mean two keys, so text from stranger is well formed but must not open with
    // protector's key.
    DataProtector protector(root.filePath(QStringLiteral("mine")));
    DataProtector stranger(root.filePath(QStringLiteral("theirs")));
    ASSERT_TRUE(protector.isReady() && stranger.isReady());

    const QString stored = protector.protect(QStringLiteral("remote password"));
    // Skips the five characters of the zuv1: prefix. The decoded bytes are a 24-byte nonce, a
    // 16-byte authenticator and then the ciphertext, so 24 is the authenticator's first byte and
    // 39 bytes are one too few.
    const QByteArray sealed = QByteArray::fromBase64(stored.mid(5).toLatin1());
    const auto reseal = [](QByteArray bytes) {
        return QStringLiteral("zuv1:") + QString::fromLatin1(bytes.toBase64());
    };
    // Changes a single bit and leaves length and encoding valid, so only the authentication can
    // notice it.
    auto flipped = [&](qsizetype at) {
        QByteArray bytes = sealed;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        return reseal(bytes);
    };
    const QString rejected[] = {
        flipped(0),                 // nonce
        flipped(24),                // authenticator
        flipped(sealed.size() - 1), // ciphertext
        reseal(sealed.left(39)),    // shorter than nonce and authenticator
        reseal(sealed + 'x'),       // trailing byte
        stranger.protect(QStringLiteral("remote password")),
        QStringLiteral("remote password"), // legacy clear text
        QStringLiteral("zuv1:"),
        QStringLiteral("zuv1:not base64!"),
        QStringLiteral("zuv1:\u00e9\u00e9\u00e9\u00e9"),
        QStringLiteral("ZUV1:") + stored.mid(5),
        QStringLiteral("zuv2:") + stored.mid(5),
    };
    for (const QString &text : rejected) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(protector.unprotect(text), std::nullopt);
    }
    // The unchanged text still opens, so the refusals above come from the changes and not from a
    // protector that refuses everything.
    EXPECT_EQ(protector.unprotect(stored), u"remote password");
}

TEST(DataProtector, RefusesAKeyFileOthersCanReadOrOfTheWrongSize) {
    struct Case {
        const char *name;
        QByteArray bytes;
        QFile::Permissions permissions;
    };
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
    // Each case breaks one rule: the first two have the right size of 32 bytes but open
    // permissions, the others the right permissions but a wrong size.
    const Case cases[] = {
        {"readable by everybody", QByteArray(32, 'k'), owner | QFile::ReadOther},
        {"readable by the group", QByteArray(32, 'k'), owner | QFile::ReadGroup},
        {"too short", QByteArray(16, 'k'), owner},
        {"too long", QByteArray(33, 'k'), owner},
        {"empty", QByteArray(), owner},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir config;
        ASSERT_TRUE(config.isValid());
        // Must be the name DataProtector looks for in its folder; under another name it would make
        // a key of its own and be ready.
        const QString key = config.filePath(QStringLiteral("protect.key"));
        ASSERT_TRUE(writeFile(key, c.bytes));
        ASSERT_TRUE(QFile::setPermissions(key, c.permissions));
        const mode_t mode = modeOf(key);

        DataProtector protector(config.path());
        EXPECT_FALSE(protector.isReady());
        EXPECT_FALSE(protector.errorString().isEmpty());
        // Without a usable key the result is empty rather than the clear text. Empty input gives
        // the same result, so callers have to ask isReady to tell a failure.
        EXPECT_TRUE(protector.protect(QStringLiteral("secret")).isEmpty());
        EXPECT_EQ(protector.unprotect(QStringLiteral("zuv1:AAAA")), std::nullopt);
        // The file is left for the user to look at, not replaced or repaired.
        EXPECT_EQ(readFile(key), c.bytes);
        EXPECT_EQ(modeOf(key), mode);
    }

    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    DataProtector good(config.filePath(QStringLiteral("good")));
    ASSERT_TRUE(good.isReady());
    // The key behind the link has the right size, owner and permissions, so the link itself is the
    // one reason left to refuse it.
    ASSERT_TRUE(QFile::link(good.keyFilePath(), config.filePath(QStringLiteral("protect.key"))));
    EXPECT_FALSE(DataProtector(config.path()).isReady()) << "followed a link to a key";
}

// ---------------------------------------------------------------- power

TEST(RecordingPowerService, RecordsEachCallWithItsForceFlag) {
    RecordingPowerService power;
    EXPECT_TRUE(power.powerOff(true));
    // Changes the answer to later calls, which is true until set. The list below holds the force
    // flags in call order, not these answers.
    power.setResult(false);
    EXPECT_FALSE(power.powerOff(false));
    EXPECT_EQ(power.calls(), (QList<bool>{true, false}));
}

} // namespace
