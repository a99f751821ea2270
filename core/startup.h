#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace zuv {

class PlayerCore;

// What the command line asks for at the end of start-up.
struct StartCommand {
    enum class Kind { None, Help, Tv, Broadcast, File };
    Kind kind = Kind::None;
    QString channelName; // "/t" and "/b": up to five words joined by one blank
    QString fileName;    // any other first argument, as given
};

// Arguments without the program name; the first one is compared exactly.
StartCommand parseStartArguments(const QStringList &arguments);

// The four help lines, joined as the help box shows them.
QString commandLineHelpText();

// Takes "--control-socket PATH" (or "--control-socket=PATH") out of the arguments and returns
// PATH; empty when the option is not there. *error names an option given without a path.
QString takeControlSocketOption(QStringList &arguments, QString *error);

struct AutorunOptions {
    QString file; // relative to the program folder
    bool installFilters = false;
    bool startFullScreen = false;
    QString refusal; // why a file that is there was not read
};

// A missing or unreadable file reads as all defaults.
AutorunOptions readAutorun(const QString &autorunPath);

// The first line of updateinfo.zuv names the release that the update check downloaded; both
// go. A line naming anything else (another folder, another name, a link) is refused and logged.
// Returns true when the hand-over file was there.
bool consumeUpdateInfo(const QString &updateInfoPath);

// The end of start-up: the command line (help, TV or a broadcast on a named channel, a file)
// or else autorun.inf, each run as the program's own command.
class StartUp : public QObject {
    Q_OBJECT
public:
    explicit StartUp(PlayerCore &core);

    // `finished` runs once it has all been started.
    void StartStuff(std::function<void()> finished);
    // The channel "/t" or "/b" named: every TV start of the run tunes it.
    QString channelName() const { return StartupChannelName; }

signals:
    // autorun.inf asks for the full screen at start.
    void fullScreenRequested();

private:
    void runStartCommand(const QVariantList &words);

    PlayerCore &m_core;
    QString StartupChannelName;
    QString AutorunFile;
};

} // namespace zuv
