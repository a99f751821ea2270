// autorun.inf: what start-up reads from it, and the autorun maker writing its keys into it.
#include "core/startup.h"
#include "fuzz/fuzzing.h"
#include "platform/inifile.h"
#include "tools/autorunmaker.h"

#include <QHash>

using namespace zuv;

namespace {

const QString kFile = QStringLiteral("Holiday Film.mkv");

bool writtenByTheMaker(const QString &section) {
    for (const char *name : {"AutoRun", "PlayZUV", "AutoInstallFilters", "OtherOptions"})
        if (section.trimmed().toCaseFolded() == QString::fromLatin1(name).toCaseFolded())
            return true;
    return false;
}

// The sections the maker does not write, as a reader sees them.
QHash<QString, QList<std::pair<QString, QString>>> otherSections(const IniFile &ini) {
    QHash<QString, QList<std::pair<QString, QString>>> sections;
    for (const QString &section : ini.sections())
        if (!writtenByTheMaker(section))
            sections.insert(section.trimmed().toCaseFolded(), ini.readSection(section));
    return sections;
}

QString describe(const QHash<QString, QList<std::pair<QString, QString>>> &sections) {
    QString text;
    for (auto it = sections.cbegin(); it != sections.cend(); ++it) {
        text += u'[' + it.key() + QStringLiteral("]\n");
        for (const auto &[key, value] : it.value())
            text += key + u'=' + value + u'\n';
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::setUp();
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString path = fuzz::writeFile(QStringLiteral("autorun.inf"), bytes);
    const AutorunOptions read = readAutorun(path);
    ZUV_FUZZ_CHECK(read.file.size() <= IniFile::kMaxValueLength);

    const IniFile before(path);
    const auto others = otherSections(before);
    const quint8 pick = bytes.isEmpty() ? 0 : quint8(bytes.back());
    AutorunChoices choices;
    choices.vobsub = pick & 1;
    choices.ac3 = pick & 2;
    choices.realmedia = pick & 4;
    choices.matroska = pick & 8;
    choices.startFullScreen = pick & 16;
    if (!writeAutorunInf(path, QStringLiteral("/media/disc/") + kFile, choices)) {
        // Only a file the reader refused is left alone.
        ZUV_FUZZ_CHECK(!before.refusal().isEmpty());
        return 0;
    }
    const AutorunOptions after = readAutorun(path);
    ZUV_FUZZ_CHECK(after.refusal.isEmpty(), after.refusal);
    ZUV_FUZZ_CHECK(after.file == kFile, after.file);
    ZUV_FUZZ_CHECK(after.startFullScreen == choices.startFullScreen);
    ZUV_FUZZ_CHECK(after.installFilters ==
                   (choices.vobsub || choices.ac3 || choices.realmedia || choices.matroska));
    // Writing keeps every other line of the file.
    const auto now = otherSections(IniFile(path));
    ZUV_FUZZ_CHECK(now == others, describe(others) + QStringLiteral("became\n") + describe(now));
    return 0;
}
