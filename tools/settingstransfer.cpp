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
    options.title = u"Export ZUV Player Settings"_s;
    options.filter = u"Reg Files (*.reg)|*.reg"_s;
    options.initialFolder = m_startFolder;
    options.defaultExtension = u"reg"_s;
    options.forSaving = true;
    const std::weak_ptr<bool> alive = m_alive;
    m_dialogs.openFileName(owner, options, [this, alive, subtree, owner](const QString &fileName) {
        if (alive.expired() || fileName.isEmpty())
            return;
        if (!ExportKeyTree(m_store, Hive::CurrentUser, subtreePath(subtree), fileName)) {
            m_dialogs.openMessage(u"Your settings could not be exported to "_s + fileName +
                                      u". Check that the folder exists and can be written to."_s,
                                  {}, DialogService::Icon::Error, owner);
            return;
        }
        m_dialogs.openMessage(u"Your settings were exported succesfully."_s, {},
                              DialogService::Icon::Information, owner);
    });
}

void SettingsTransfer::importSettings(RegSubtree subtree, QWidget *owner,
                                      std::function<void(bool)> done) {
    FileDialogOptions options;
    options.fileName = suggestedFileName(subtree);
    options.title = u"Import ZUV Player Settings"_s;
    options.filter = u"Text Files (*.reg)|*.reg"_s;
    options.initialFolder = m_startFolder;
    const std::weak_ptr<bool> alive = m_alive;
    m_dialogs.openFileName(
        owner, options,
        [this, alive, subtree, owner, done = std::move(done)](const QString &fileName) mutable {
            if (alive.expired())
                return;
            if (fileName.isEmpty()) {
                if (done)
                    done(false);
                return;
            }
            importFile(subtree, fileName, owner, std::move(done));
        });
}

void SettingsTransfer::importFile(RegSubtree subtree, const QString &fileName, QWidget *owner,
                                  std::function<void(bool)> done) {
    const auto finish = [done](bool merged) {
        if (done)
            done(merged);
    };
    const auto refuse = [&](const QString &reason) {
        m_dialogs.openMessage(u"Cannot import "_s + fileName + u": "_s + reason, {},
                              DialogService::Icon::Error, owner);
        finish(false);
    };
    const TextFileRead file = readTextFile(fileName, kRegFileLimits);
    if (!file.ok())
        return refuse(u"the file cannot be read ("_s + file.refusal + u")."_s);
    RegFileContents contents = parseRegFile(file.bytes);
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
    const std::weak_ptr<bool> alive = m_alive;
    m_dialogs.openQuestion(
        question,
        [this, alive, fileName, owner, finish, contents = std::move(contents)](bool yes) {
            if (alive.expired())
                return;
            if (!yes)
                return finish(false);
            merge(contents, fileName, owner, finish);
        },
        DialogService::Icon::Question, owner);
}

void SettingsTransfer::merge(const RegFileContents &contents, const QString &fileName,
                             QWidget *owner, const std::function<void(bool)> &finish) {
    if (!applyRegFile(m_store, Hive::CurrentUser, contents)) {
        m_dialogs.openMessage(u"Cannot import "_s + fileName +
                                  u": the settings could not be written; nothing was imported."_s,
                              {}, DialogService::Icon::Error, owner);
        return finish(false);
    }
    // However this run now ends, its older values must not be written over the imported ones.
    m_store.setImported();

    const std::weak_ptr<bool> alive = m_alive;
    m_dialogs.openMessage(
        u"The application needs to be restarted."_s,
        [this, alive] {
            if (!alive.expired() && m_endProcess)
                m_endProcess();
        },
        DialogService::Icon::Information, owner);
    finish(true);
}

} // namespace zuv
