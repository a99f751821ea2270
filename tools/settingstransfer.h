#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace zuv {

class DialogService;
class RegistryStore;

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

    // Asks for the file, writes it and reports.
    void exportSettings(RegSubtree subtree, QWidget *owner);
    // Asks for the file, checks it, asks for confirmation, merges it and ends the program.
    // Returns true when the values were merged.
    bool importSettings(RegSubtree subtree, QWidget *owner);
    // The same for a file already chosen.
    bool importFile(RegSubtree subtree, const QString &fileName, QWidget *owner);

    // Files larger than this are not read: no settings export comes near it.
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

private:
    RegistryStore &m_store;
    DialogService &m_dialogs;
    QString m_startFolder;
    std::function<void()> m_endProcess;
};

} // namespace zuv
