#include "support/app_fixture.h"

#include "platform/gstfiltergraph.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace zuv::test {

AppFixture::AppFixture() {
    QStringList args{QStringLiteral("zuvplayer")};
    QProcessEnvironment env;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("ZUVPLAYER_HOME"), root.filePath(QStringLiteral("home")));
    // Nothing installed on this computer (a language pack, say) reaches the tests.
    env.insert(QStringLiteral("XDG_DATA_DIRS"), root.filePath(QStringLiteral("share")));
    for (const char *folder : {"config", "data", "run", "home", "share"})
        QDir(root.path()).mkpath(QString::fromLatin1(folder));
    services.paths = ProgramPaths::resolve(args, root.filePath(QStringLiteral("bin")), env);
    reopenRegistry();
    protector = std::make_unique<DataProtector>(services.paths.configFolder());
    services.dialogs = &dialogs;
    services.shell = &shell;
    services.power = &power;
    services.protector = protector.get();
    services.makeGraph = [] { return std::make_unique<GstFilterGraph>(); };
}

AppFixture::~AppFixture() {
    form.reset();
}

void AppFixture::reopenRegistry() {
    registry.reset();
    registry = RegistryStore::open(services.paths.registryDatabase()).store;
    services.registry = registry.get();
}

TForm1 *AppFixture::start(const QStringList &arguments) {
    bool created = false;
    TForm1::create(services, arguments, [this, &created](std::unique_ptr<TForm1> window) {
        form = std::move(window);
        created = true;
    });
    // Creation waits for the device lists, and for an update's hand-over file when there is one.
    EXPECT_TRUE(waitFor([&created] { return created; }, 30000));
    return created ? form.get() : nullptr;
}

void AppFixture::showAndSettle() {
    form->show();
    waitFor([this] { return form->startupFinished(); }, 15000);
    QCoreApplication::processEvents();
}

void AppFixture::close() {
    form->close();
    form.reset();
}

QString AppFixture::programFile(const QString &name) const {
    return services.paths.programFile(name);
}

bool waitFor(const std::function<bool()> &condition, int timeout_ms) {
    QDeadlineTimer deadline(timeout_ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

bool playing(TForm1 *form) {
    return form->source().playState() == PlayState::Playing &&
           form->graph().state() == GraphState::Running;
}

bool settledAndPlaying(TForm1 *form) {
    return !form->filePlayback().isOpening() && playing(form);
}

bool playFileAndWait(TForm1 *form, const QString &path, int timeout_ms) {
    auto outcome = std::make_shared<std::optional<bool>>();
    form->PlayFile(path, [outcome](bool playing) { *outcome = playing; });
    return waitFor([&] { return outcome->has_value(); }, timeout_ms) && **outcome;
}

} // namespace zuv::test
