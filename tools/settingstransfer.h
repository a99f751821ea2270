#pragma once

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace zuv {

class DialogService;
class RegistryStore;
struct RegFileContents;

// Which part of the settings a registry file holds: the whole settings key, or only its
// Channels subkey (the Channel Setup dialog's variant).
enum class RegSubtree { Settings, Channels };

// Export of the settings to registry files and their import back into the registry store.
class SettingsTransfer {
public:
    // endProcess ends the program without the close sequence, so that the settings in memory
    // are not written over the imported ones.
    SettingsTransfer(RegistryStore &store, DialogService &dialogs, QString startFolder,
                     std::function<void()> endProcess);

    // The key path that the variant exports, as the file's key lines spell it.
    static QString subtreePath(RegSubtree subtree);
    static QString suggestedFileName(RegSubtree subtree);

    // Asks for the file, writes it and reports. Nothing here waits for the user: each step goes
    // on from the answer to the one before.
    void exportSettings(RegSubtree subtree, QWidget *owner);
    // Asks for the file, checks it, asks for confirmation, merges it, says that a restart is
    // needed and ends the program once that box is closed. `done` runs with true as soon as the
    // values are merged, with false when the import ends without merging.
    void importSettings(RegSubtree subtree, QWidget *owner,
                        std::function<void(bool merged)> done = {});
    // The same for a file already chosen.
    void importFile(RegSubtree subtree, const QString &fileName, QWidget *owner,
                    std::function<void(bool merged)> done = {});

    // Files larger than this are not read: no settings export comes near it.
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

private:
    void merge(const RegFileContents &contents, const QString &fileName, QWidget *owner,
               const std::function<void(bool)> &finish);

    RegistryStore &m_store;
    DialogService &m_dialogs;
    QString m_startFolder;
    std::function<void()> m_endProcess;
    // Answers that come after this object has gone are dropped.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace zuv
