#include "tools/settingstransfer.h"

#include "platform/textfile.h"

#include "platform/dialogs.h"
#include "platform/registry.h"
#include "tools/regfile.h"

#include <QFile>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcRegFile)

using namespace Qt::StringLiterals;

namespace zuv {

namespace {

QStringList pathParts(const QString &path) {
    return path.split(u'\\', Qt::SkipEmptyParts);
}

// True when the key is the subtree's own key or lies below it.
bool isWithin(const RegFileContents::Key &key, const QStringList &subtree) {
    if (key.rootName.compare(hiveName(Hive::CurrentUser), Qt::CaseInsensitive) != 0)
        return false;
    const QStringList parts = pathParts(key.path);
    if (parts.size() < subtree.size())
        return false;
    for (qsizetype i = 0; i < subtree.size(); ++i)
        if (parts.at(i).compare(subtree.at(i), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

QString keyText(const RegFileContents::Key &key) {
    return key.path.isEmpty() ? key.rootName : key.rootName + u'\\' + key.path;
}

} // namespace

SettingsTransfer::SettingsTransfer(RegistryStore &store, DialogService &dialogs,
                                   QString startFolder, std::function<void()> endProcess)
    : m_store(store), m_dialogs(dialogs), m_startFolder(std::move(startFolder)),
      m_endProcess(std::move(endProcess)) {}

QString SettingsTransfer::subtreePath(RegSubtree subtree) {
    return subtree == RegSubtree::Channels ? u"SOFTWARE\\Marlowen\\ZUVPlayer\\Channels"_s
                                           : u"SOFTWARE\\Marlowen\\ZUVPlayer"_s;
}

QString SettingsTransfer::suggestedFileName(RegSubtree subtree) {
    return subtree == RegSubtree::Channels ? u"zuvplayer_channels.reg"_s
                                           : u"zuvplayer_settings.reg"_s;
}

void SettingsTransfer::exportSettings(RegSubtree subtree, QWidget *owner) {
    FileDialogOptions options;
    options.fileName = suggestedFileName(subtree);
    options.filter = u"Reg Files (*.reg)|*.reg"_s;
    options.initialFolder = m_startFolder;
    options.defaultExtension = u"reg"_s;
    const QString fileName = m_dialogs.getSaveFileName(owner, options);
    if (fileName.isEmpty())
        return;
    if (!ExportKeyTree(m_store, Hive::CurrentUser, subtreePath(subtree), fileName)) {
        m_dialogs.showMessage(u"Your settings could not be exported to "_s + fileName +
                                  u". Check that the folder exists and can be written to."_s,
                              DialogService::Icon::Error, owner);
        return;
    }
    m_dialogs.showMessage(u"Your settings were exported succesfully."_s,
                          DialogService::Icon::Information, owner);
}

bool SettingsTransfer::importSettings(RegSubtree subtree, QWidget *owner) {
    FileDialogOptions options;
    options.fileName = suggestedFileName(subtree);
    options.filter = u"Text Files (*.reg)|*.reg"_s;
    options.initialFolder = m_startFolder;
    const QString fileName = m_dialogs.getOpenFileName(owner, options);
    if (fileName.isEmpty())
        return false;
    return importFile(subtree, fileName, owner);
}

bool SettingsTransfer::importFile(RegSubtree subtree, const QString &fileName, QWidget *owner) {
    const auto refuse = [&](const QString &reason) {
        m_dialogs.showMessage(u"Cannot import "_s + fileName + u": "_s + reason,
                              DialogService::Icon::Error, owner);
        return false;
    };
    const TextFileRead file = readTextFile(fileName, kRegFileLimits);
    if (!file.ok())
        return refuse(u"the file cannot be read ("_s + file.refusal + u")."_s);
    const RegFileContents contents = parseRegFile(file.bytes);
    if (contents.status != RegFileContents::Status::Ok)
        return refuse(u"the file is not a registry file."_s);

    const QStringList subtreeParts = pathParts(subtreePath(subtree));
    for (const RegFileContents::Key &key : contents.keys)
        if (!isWithin(key, subtreeParts))
            return refuse(u"the key "_s + keyText(key) + u" is not part of "_s +
                          hiveName(Hive::CurrentUser) + u'\\' + subtreeParts.join(u'\\') +
                          u"; nothing was imported."_s);
    if (!contents.brokenLines.isEmpty())
        qCWarning(lcRegFile) << fileName << "lines skipped:" << contents.brokenLines;

    // The user decides knowing that part of the file will not be taken.
    QString question =
        u"Are you sure you want to add the information in "_s + fileName + u" to the registry?"_s;
    if (const qsizetype skipped = contents.brokenLines.size(); skipped > 0)
        question += skipped == 1 ? u" 1 line that cannot be read will be skipped."_s
                                 : u" %1 lines that cannot be read will be skipped."_s.arg(skipped);
    if (!m_dialogs.askYesNo(question, DialogService::Icon::Question, owner))
        return false;

    RegistryStore::Batch batch(m_store);
    bool written = true;
    for (const RegFileContents::Key &key : contents.keys) {
        if (key.remove) {
            if (m_store.keyExists(Hive::CurrentUser, key.path))
                written = m_store.deleteKey(Hive::CurrentUser, key.path) && written;
            continue;
        }
        written = m_store.createKey(Hive::CurrentUser, key.path) && written;
        for (const RegFileContents::Value &value : key.values) {
            if (value.remove) {
                if (m_store.value(Hive::CurrentUser, key.path, value.name))
                    written =
                        m_store.deleteValue(Hive::CurrentUser, key.path, value.name) && written;
            } else {
                written = m_store.setValue(Hive::CurrentUser, key.path, value.value) && written;
            }
        }
    }
    if (!written || !batch.commit())
        return refuse(u"the settings could not be written; nothing was imported."_s);
    // However this run now ends, its older values must not be written over the imported ones.
    m_store.setImported();

    m_dialogs.showMessage(u"The application needs to be restarted."_s,
                          DialogService::Icon::Information, owner);
    if (m_endProcess)
        m_endProcess();
    return true;
}

} // namespace zuv
