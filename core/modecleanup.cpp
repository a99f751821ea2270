/*
 * Runs a change of source mode as one guarded sequence. The current mode's handler takes its parts
 * down first, then the target's handler readies the same shared context. The result tells the
 * caller whether it may go on to build its graph.
 */
#include "core/modecleanup.h"

#include "core/commandtable.h"
#include "platform/dialogs.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcApp)

namespace zuv {

ModeCleanup::ModeCleanup(SourceState &state, FilterGraph &graph, const ModeFilters &filters,
                         ModeHost &host, CommandTable &commands, DialogService &dialogs)
    : m_context{state, graph, filters, host}, m_host(host), m_commands(commands),
      m_dialogs(dialogs) {}

ModeCleanup::~ModeCleanup() = default;

void ModeCleanup::setHandler(SourceMode mode, std::unique_ptr<SourceModeHandler> handler) {
    m_handlers[mode] = std::move(handler);
}

SourceModeHandler *ModeCleanup::handler(SourceMode mode) const {
    const auto it = m_handlers.find(mode);
    return it == m_handlers.end() ? nullptr : it->second.get();
}

bool ModeCleanup::FilterCleanup(SourceMode target) {
    try {
        m_host.restoreDefaultBassTreble();
        const SourceMode current = m_context.state.mode();
        if (current != SourceMode::None) {
            if (SourceModeHandler *leaving = handler(current))
                leaving->leave(m_context);
            // Hiding comes before showing, so re-entering the same mode ends with its items
            // visible.
            m_commands.setModeItemsVisible(current, false);
        }
        if (target != SourceMode::None) {
            if (SourceModeHandler *preparing = handler(target))
                preparing->prepare(m_context);
            m_commands.setModeItemsVisible(target, true);
        }
    } catch (const std::exception &error) {
        // Nothing is rolled back: if prepare throws, the old mode has been left and its items are
        // hidden, while the target's are not yet shown.
        qCWarning(lcApp) << "filter cleanup failed:" << error.what();
        m_dialogs.showMessage(QStringLiteral("An error has occured during filter cleanup..."));
        return false;
    }
    return true;
}

} // namespace zuv
