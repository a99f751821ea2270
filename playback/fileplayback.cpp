#include "playback/fileplayback.h"

#include "app/modecleanup.h"
#include "app/sourcemode.h"
#include "platform/dialogs.h"
#include "platform/filtergraph.h"

#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPlayback, "zuv.playback")

namespace zuv {

FilePlayback::FilePlayback(SourceState &state, FilterGraph &graph, ModeCleanup &cleanup,
                           DialogService &dialogs, Hooks hooks)
    : m_state(state), m_graph(graph), m_cleanup(cleanup), m_dialogs(dialogs),
      m_hooks(std::move(hooks)) {}

bool FilePlayback::PlayFile(const QString &path) {
    m_cleanup.FilterCleanup(SourceMode::Normal);
    m_currentFile = path;
    m_hooks.setStatusText(QStringLiteral("Opening file..."));
    QString error;
    if (!m_graph.renderFile(path, &error)) {
        qCWarning(lcPlayback) << "cannot open" << path << error;
        m_dialogs.showMessage(QStringLiteral("Unable to open specified file..."));
        return false;
    }
    m_state.setMode(SourceMode::Normal);
    m_hooks.applyFileVolume();
    m_hooks.delay(250);
    bool running = false;
    for (int attempt = 0; attempt < kRunAttempts && !running; ++attempt)
        running = m_graph.run();
    if (!running) {
        m_dialogs.showMessage(QStringLiteral("An error occured while trying to play the file..."));
        m_cleanup.FilterCleanup(SourceMode::None);
        return false;
    }
    m_state.setPlayState(PlayState::Playing);
    m_hooks.delay(250);
    m_hooks.setStatusText(QFileInfo(path).fileName());
    return true;
}

} // namespace zuv
