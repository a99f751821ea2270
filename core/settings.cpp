#include "core/settings.h"

#include "model/debuglog.h"
#include "platform/dataprotection.h"
#include "platform/dialogs.h"
#include "platform/registry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

#include <variant>

namespace zuv {

namespace {

using Member = std::variant<bool Settings::*, int Settings::*, QString Settings::*>;

struct Field {
    int number;
    Member member;
};

// Every plain value of the key; VALUE0, VALUE34 (with its PINs) and VALUE84 have their own rules.
const Field kFields[] = {
    {1, &Settings::broadcastPreview},
    {2, &Settings::captureWidth},
    {3, &Settings::captureHeight},
    {4, &Settings::broadcastInputWidth},
    {5, &Settings::broadcastInputHeight},
    {6, &Settings::broadcastVideoKbps},
    {7, &Settings::broadcastAudioKbps},
    {8, &Settings::broadcastSaveCopy},
    {9, &Settings::timeRemaining},
    {10, &Settings::timeElapsed},
    {11, &Settings::videoDeviceChosen},
    {12, &Settings::videoDeviceIndex},
    {13, &Settings::audioDeviceChosen},
    {14, &Settings::audioDeviceIndex},
    {15, &Settings::frequencyCorrection},
    {16, &Settings::resumeCount},
    {17, &Settings::offerAutoResume},
    {18, &Settings::rendererOverlay},
    {19, &Settings::rendererVmr9},
    {23, &Settings::smallWidth},
    {24, &Settings::smallHeightPlus26},
    {25, &Settings::smallTop},
    {26, &Settings::smallLeft},
    {27, &Settings::lastTvChannel},
    {28, &Settings::rememberMode},
    {31, &Settings::compactMode},
    {32, &Settings::compatibilityMode},
    {33, &Settings::silentChannelChange},
    {35, &Settings::savedTvFormat},
    {36, &Settings::useDriverDefaults},
    {38, &Settings::unused38},
    {39, &Settings::unused39},
    {40, &Settings::unused40},
    {41, &Settings::language},
    {43, &Settings::checkUpdatesAtStartup},
    {44, &Settings::autoDownloadUpdates},
    {49, &Settings::colourCompression},
    {54, &Settings::showLogo},
    {55, &Settings::mixerDestination},
    {56, &Settings::mixerLine},
    {57, &Settings::mixerDevice},
    {58, &Settings::mixerVolume},
    {59, &Settings::mixerMuteSelect},
    {60, &Settings::captureFps},
    {61, &Settings::broadcastFps},
    {62, &Settings::useCapturePin},
    {63, &Settings::fmSliderChannelIndex},
    {64, &Settings::webcamMode},
    {65, &Settings::lastUrl},
    {66, &Settings::stayOnTop},
    {67, &Settings::smallWindowActive},
    {68, &Settings::rememberWindowPosition},
    {69, &Settings::windowTop},
    {70, &Settings::windowLeft},
    {71, &Settings::windowWidth},
    {72, &Settings::windowHeight},
    {73, &Settings::timelineLeft},
    {74, &Settings::timelineTop},
    {75, &Settings::tvVolume},
    {76, &Settings::autoFullScreenStart},
    {77, &Settings::autoMovieLookup},
    {78, &Settings::osdChannelNames},
    {79, &Settings::remoteChannelChange},
    {80, &Settings::broadcastDeinterlace},
    {81, &Settings::broadcastLocalFile},
    {82, &Settings::broadcastPort},
    {83, &Settings::maxUsers},
    {85, &Settings::callvoteMode},
    {86, &Settings::audioRendererItem},
    {87, &Settings::tvAudioInputName},
    {88, &Settings::sourceMode},
    {89, &Settings::fadeIn},
    {90, &Settings::aspectStretched},
    {91, &Settings::aspectLetterBox},
    {92, &Settings::aspectCrop},
    {93, &Settings::brightness},
    {94, &Settings::contrast},
    {95, &Settings::hue},
    {96, &Settings::saturation},
    {97, &Settings::fileVolume},
    {98, &Settings::bassTrebleDefault2},
    {99, &Settings::bassTrebleDefault1},
    {100, &Settings::bassTrebleTv2},
    {101, &Settings::bassTrebleTv1},
    {102, &Settings::enableBassTreble},
    {103, &Settings::autoResume},
    {104, &Settings::broadcastOutputWidth},
    {105, &Settings::broadcastOutputHeight},
    {106, &Settings::broadcastCodec},
    {107, &Settings::borderHidden},
    {108, &Settings::applyDeinterlace},
    {109, &Settings::deinterlaceMode},
    {110, &Settings::audioCaptureItem},
    {111, &Settings::videoCaptureItem},
    {112, &Settings::audioRendererChosen},
    {113, &Settings::controlPanelHelp},
    {114, &Settings::chatPort},
    {271, &Settings::lastFmStation},
    {401, &Settings::unused401},
};

const Field *fieldFor(int number) {
    for (const Field &field : kFields)
        if (field.number == number)
            return &field;
    return nullptr;
}

QString valueName(int number) {
    return QStringLiteral("VALUE") + QString::number(number);
}

QString valuePath(const QString &name) {
    return settingsKeyPath() + QLatin1Char('\\') + name;
}

const QString kVersionQuestion = QStringLiteral(
    "Detected a new version of ZUV Player (previous version: %1, new version: %2). Try to keep "
    "existing settings? (If you encounter any error messages please close and restart the "
    "program)");
const QString kReadErrorQuestion =
    QStringLiteral("An error has occured while reading data from the registry. Do you want to "
                   "revert to default settings or quit the program (choosing No will quit)?");
const QString kLastStepError = QStringLiteral(
    "An error has occured while reading data from the registry. Reverting to defaults...");

// Reads typed values as the settings key holds them: numbers and flags must exist as double
// words; a missing string reads as empty, a string stored as another type is an error.
// The key's values are taken in one query: a query a value was most of the time the settings
// took to read at start-up.
class Reader {
public:
    Reader(const RegistryStore &store, DataProtector *protector) : m_protector(protector) {
        for (const RegValue &value : store.values(Hive::CurrentUser, settingsKeyPath()))
            m_values.insert(value.name.toCaseFolded(), value);
    }

    std::optional<qint32> number(const QString &name) const {
        const auto value = this->value(name);
        const auto number =
            value && value->type == RegType::Dword ? decodeRegDword(value->data) : std::nullopt;
        if (!number)
            return std::nullopt;
        return qint32(*number);
    }

    std::optional<QString> text(const QString &name) const {
        const auto value = this->value(name);
        if (!value)
            return QString();
        if (value->type != RegType::Sz && value->type != RegType::ExpandSz)
            return std::nullopt;
        return decodeRegText(value->data);
    }

    bool field(int number, Settings &settings) const {
        const Field *f = fieldFor(number);
        if (!f)
            return true;
        const QString name = valueName(number);
        if (auto b = std::get_if<bool Settings::*>(&f->member)) {
            const auto n = this->number(name);
            if (!n)
                return false;
            settings.*(*b) = *n != 0;
        } else if (auto i = std::get_if<int Settings::*>(&f->member)) {
            const auto n = this->number(name);
            if (!n)
                return false;
            settings.*(*i) = *n;
        } else if (auto s = std::get_if<QString Settings::*>(&f->member)) {
            const auto t = text(name);
            if (!t)
                return false;
            settings.*(*s) = *t;
        }
        return true;
    }

    bool password(Settings &settings) const {
        const auto stored = text(valueName(84));
        if (!stored)
            return false;
        // Text that is not in our protected form was stored in clear by an earlier version.
        const auto clear =
            m_protector && !stored->isEmpty() ? m_protector->unprotect(*stored) : std::nullopt;
        settings.remotePassword = clear ? *clear : *stored;
        return true;
    }

private:
    // Value names are compared as the registry compares them, case-folded.
    std::optional<RegValue> value(const QString &name) const {
        const auto found = m_values.constFind(name.toCaseFolded());
        return found == m_values.cend() ? std::nullopt : std::optional<RegValue>(*found);
    }

    QHash<QString, RegValue> m_values;
    DataProtector *m_protector;
};

// The read order of step 3, as a list of actions each of which can fail.
bool readAll(const Reader &r, Settings &s, SettingsReadResult &result) {
    auto range = [&](int from, int to) {
        for (int n = from; n <= to; ++n)
            if (!r.field(n, s))
                return false;
        return true;
    };
    if (!range(1, 11))
        return false;
    if (s.videoDeviceChosen && !r.field(12, s))
        return false;
    if (!r.field(13, s))
        return false;
    if (s.videoDeviceChosen && s.audioDeviceChosen && !r.field(14, s))
        return false;
    if (!range(15, 19) || !range(23, 28) || !range(31, 33))
        return false;
    const auto count = r.number(valueName(34));
    if (!count)
        return false;
    QList<int> routing;
    for (int i = 1; i <= qMin(*count, kMaxCrossbarEntries); ++i) {
        const auto pin = r.number(QStringLiteral("PIN") + QString::number(i));
        if (!pin)
            return false;
        routing.append(*pin);
    }
    s.crossbarRouting = routing;
    if (!range(35, 40))
        return false;
    result.firstRun = false;
    if (!range(41, 44) || !r.field(49, s) || !range(54, 63) || !r.field(401, s) || !range(64, 67) ||
        !r.field(271, s) || !r.field(68, s))
        return false;
    if (!s.smallWindowActive && !range(69, 72))
        return false;
    if (!range(73, 83) || !r.password(s) || !range(85, 113))
        return false;
    return true;
}

class Writer {
public:
    Writer(RegistryStore &store, const Settings &settings) : m_store(store), m_s(settings) {}

    // `fullPath`: the name is a value's path below the hive rather than a value of the key.
    void number(const QString &name, qint32 n, bool fullPath = false) {
        m_ok &= WriteRegNumber(m_store, Hive::CurrentUser, fullPath ? name : valuePath(name), n);
    }
    void text(const QString &name, const QString &t, bool fullPath = false) {
        m_ok &= WriteRegText(m_store, Hive::CurrentUser, fullPath ? name : valuePath(name), t);
    }
    void field(int n) {
        const Field *f = fieldFor(n);
        if (!f)
            return;
        if (auto b = std::get_if<bool Settings::*>(&f->member))
            number(valueName(n), m_s.*(*b) ? 1 : 0);
        else if (auto i = std::get_if<int Settings::*>(&f->member))
            number(valueName(n), m_s.*(*i));
        else if (auto s = std::get_if<QString Settings::*>(&f->member))
            text(valueName(n), m_s.*(*s));
    }
    void range(int from, int to) {
        for (int n = from; n <= to; ++n)
            field(n);
    }
    bool ok() const { return m_ok; }

private:
    RegistryStore &m_store;
    const Settings &m_s;
    bool m_ok = true;
};

} // namespace

Settings::Settings() : broadcastLocalFile(QDir::home().filePath(QStringLiteral("broadcast.asf"))) {}

namespace {

// The values after the version question (or without one).
void readValues(const RegistryStore &store, DialogService &dialogs, DataProtector *protector,
                DebugLog &log, Settings &settings, SettingsReadResult result,
                const std::function<void(SettingsReadResult)> &done) {
    const Reader reader(store, protector);
    // Values read before a failing one keep what was read; the failing one and the rest keep
    // their defaults.
    Settings read = settings;
    if (!readAll(reader, read, result)) {
        dialogs.openQuestion(
            kReadErrorQuestion,
            [&settings, read, result, done](bool yes) mutable {
                if (!yes) {
                    result.outcome = SettingsReadResult::Outcome::Quit;
                    return done(result);
                }
                settings = read;
                done(result);
            },
            DialogService::Icon::Information);
        return;
    }
    settings = read;
    settings.relay = readRelaySettings(store, protector);

    if (result.storedVersion == QString::fromLatin1(kProgramVersion)) {
        const auto port = reader.text(valueName(114));
        if (!port) {
            dialogs.showMessage(kLastStepError, DialogService::Icon::Error);
            return done(result);
        }
        settings.chatPort = *port;
        log.add(QStringLiteral("all settings loaded succesfully"));
        result.completed = true;
    }
    done(result);
}

} // namespace

void readSettings(const RegistryStore &store, DialogService &dialogs, DataProtector *protector,
                  DebugLog &log, Settings &settings, std::function<void(SettingsReadResult)> done) {
    SettingsReadResult result;
    const Reader reader(store, protector);
    const auto stored = store.value(Hive::CurrentUser, settingsKeyPath(), valueName(0));
    if (!stored)
        return done(result);
    const auto version = reader.text(valueName(0));
    result.storedVersion = version.value_or(QString());
    const QString current = QString::fromLatin1(kProgramVersion);
    if (result.storedVersion == current)
        return readValues(store, dialogs, protector, log, settings, result, done);
    dialogs.openQuestion(
        kVersionQuestion.arg(result.storedVersion, current),
        [&store, &dialogs, protector, &log, &settings, result, done](bool yes) {
            if (!yes)
                return done(result);
            readValues(store, dialogs, protector, log, settings, result, done);
        },
        DialogService::Icon::Information);
}

void whenSettingsWritable(RegistryStore &store, QObject *context, int bound_ms,
                          std::function<void(bool writable)> then) {
    constexpr int kPoll_ms = 100;
    // The usual case goes on at once, so that closing keeps its order of effects.
    if (!store.isPersistent() || store.writeLockFree()) {
        then(true);
        return;
    }
    auto *poll = new QTimer(context);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &store, bound_ms, clock, then] {
        const bool free = store.writeLockFree();
        if (!free && clock.elapsed() < bound_ms)
            return;
        poll->stop();
        poll->deleteLater();
        then(free);
    });
    poll->start(kPoll_ms);
}

RelaySettings readRelaySettings(const RegistryStore &store, DataProtector *protector) {
    RelaySettings r;
    const QString key = settingsSubKeyPath(QStringLiteral("Relay"));
    const auto number = [&](const char *name, int fallback, int low, int high) {
        const auto data =
            ReadRegValue(store, Hive::CurrentUser, key + QLatin1Char('\\') + QLatin1String(name),
                         RegType::Dword);
        const auto n = data ? decodeRegDword(*data) : std::nullopt;
        return n ? int(std::clamp<qint64>(qint64(*n), low, high)) : fallback;
    };
    const auto text = [&](const char *name) {
        const auto value = store.value(Hive::CurrentUser, key, QLatin1String(name));
        return value && value->type == RegType::Sz ? decodeRegText(value->data) : QString();
    };
    r.enabled = number("Enabled", 0, 0, 1) != 0;
    r.target = text("Target");
    const QString stored = text("Key");
    const auto clear = protector && !stored.isEmpty() ? protector->unprotect(stored) : std::nullopt;
    r.key = clear ? *clear : stored;
    r.videoBitrate = number("VideoBitrate", r.videoBitrate, 100000, 50000000);
    r.audioBitrate = number("AudioBitrate", r.audioBitrate, 32000, 512000);
    r.keyFrameSeconds = number("KeyFrameSeconds", r.keyFrameSeconds, 1, 10);
    return r;
}

bool writeSettings(RegistryStore &store, DataProtector *protector, DebugLog &log, const Settings &s,
                   const SettingsWriteContext &context) {
    // The user was told at start that this run saves nothing.
    if (!store.isPersistent()) {
        log.add(QStringLiteral("settings not saved: the settings database cannot be written"));
        return false;
    }
    if (store.imported()) {
        log.add(QStringLiteral("settings not saved: the imported settings are kept"));
        return false;
    }
    if (!store.createKey(Hive::CurrentUser, settingsKeyPath())) {
        log.add(QStringLiteral("settings not saved: the settings key cannot be opened"));
        return false;
    }
    // One transaction: a crash part-way leaves the previous exit's values whole.
    RegistryStore::Batch batch(store);
    Writer w(store, s);
    w.text(valueName(0), QString::fromLatin1(kProgramVersion));
    w.range(1, 11);
    if (s.videoDeviceChosen)
        w.field(12);
    w.field(13);
    if (s.videoDeviceChosen && s.audioDeviceChosen)
        w.field(14);
    w.field(15);
    if (context.firstRun)
        w.number(valueName(16), 0);
    if (context.recordResumePosition)
        context.recordResumePosition();
    w.range(17, 19);
    w.range(23, 26);
    if (context.firstRun) {
        w.number(valueName(27), -1);
        w.number(valueName(271), -1);
    }
    if (!context.fmStationSelected)
        w.field(27);
    if (context.fmStationSelected)
        w.number(valueName(271), context.fmSelectedIndex);
    else
        w.field(271);
    w.field(28);
    w.range(31, 33);
    w.number(valueName(34), qint32(s.crossbarRouting.size()));
    for (qsizetype i = 0; i < s.crossbarRouting.size(); ++i)
        w.number(QStringLiteral("PIN") + QString::number(i + 1), s.crossbarRouting.at(i));
    w.range(35, 36);
    w.range(38, 40);
    w.field(401);
    w.field(41);
    w.range(43, 44);
    w.field(49);
    w.range(54, 83);
    w.text(valueName(84), s.remotePassword.isEmpty() || !protector
                              ? s.remotePassword
                              : protector->protect(s.remotePassword));
    w.range(85, 113);
    w.field(114);
    const auto relay = [](const char *name) {
        return settingsSubKeyPath(QStringLiteral("Relay")) + QLatin1Char('\\') +
               QLatin1String(name);
    };
    const RelaySettings &r = s.relay;
    w.number(relay("Enabled"), r.enabled ? 1 : 0, true);
    w.text(relay("Target"), r.target, true);
    w.text(relay("Key"), r.key.isEmpty() || !protector ? r.key : protector->protect(r.key), true);
    w.number(relay("VideoBitrate"), r.videoBitrate, true);
    w.number(relay("AudioBitrate"), r.audioBitrate, true);
    w.number(relay("KeyFrameSeconds"), r.keyFrameSeconds, true);
    if (!w.ok() || !batch.commit()) {
        log.add(QStringLiteral("settings not saved: writing to the settings database failed"));
        return false;
    }
    if (store.writesWaiting()) {
        log.add(QStringLiteral("settings waiting: the settings database is locked by another "
                               "program"));
        return true;
    }
    log.add(QStringLiteral("all settings saved succesfully"));
    return true;
}

} // namespace zuv
