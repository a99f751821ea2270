#pragma once

#include "app/mainwindow.h"
#include "core/services.h"
#include "platform/dataprotection.h"
#include "platform/power.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "support/recordingpower.h"
#include "support/recordingshell.h"
#include "support/scripteddialogservice.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace zuv::test {

// A main window on the real graph and a real registry file in temporary folders, with doubles
// for dialogs, the shell and power-off.
class AppFixture {
public:
    AppFixture();
    ~AppFixture();

    // Creates the main window and waits until its creation steps have run (null when the
    // settings step chose to quit).
    TForm1 *start(const QStringList &arguments = {});
    // Shows it and waits until the deferred start-up (command line included) has run.
    void showAndSettle();
    // Closes it as the user would (the shutdown runs) and forgets it.
    void close();
    // Reopens the registry file, as the next run would see it.
    void reopenRegistry();

    QString programFile(const QString &name) const;

    QTemporaryDir root;
    Services services;
    std::unique_ptr<RegistryStore> registry;
    ScriptedDialogService dialogs;
    RecordingShell shell;
    RecordingPowerService power;
    std::unique_ptr<DataProtector> protector;
    std::unique_ptr<TForm1> form;
};

// Processes events until the condition holds or the time is up; returns the condition.
bool waitFor(const std::function<bool()> &condition, int timeout_ms = 5000);

// The window says it plays and its graph runs.
bool playing(TForm1 *form);
// As playing, once every step of opening the file has run.
bool settledAndPlaying(TForm1 *form);

// Opens a file through the window (PlayFile) and processes events until its steps have ended;
// true when it plays.
bool playFileAndWait(TForm1 *form, const QString &path, int timeout_ms = 20000);

} // namespace zuv::test
