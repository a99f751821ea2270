#pragma once

#include <QString>

#include <functional>

namespace zuv {

class DialogService;
class FilterGraph;
class ModeCleanup;
class SourceState;

// Opens and plays a file in normal mode through automatic rendering.
class FilePlayback {
public:
    struct Hooks {
        std::function<void(const QString &)> setStatusText;
        std::function<void()> applyFileVolume;
        std::function<void(int)> delay;
    };

    FilePlayback(SourceState &state, FilterGraph &graph, ModeCleanup &cleanup,
                 DialogService &dialogs, Hooks hooks);

    static constexpr int kRunAttempts = 10;

    const QString &CurrentFile() const { return m_currentFile; }
    // False after a failure, which it has reported.
    bool PlayFile(const QString &path);

private:
    SourceState &m_state;
    FilterGraph &m_graph;
    ModeCleanup &m_cleanup;
    DialogService &m_dialogs;
    Hooks m_hooks;
    QString m_currentFile;
};

} // namespace zuv
