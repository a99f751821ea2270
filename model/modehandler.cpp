#include "model/modehandler.h"

#include "platform/filtergraph.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcApp)

namespace zuv {

void ModeContext::attach(FilterPlaceholder *filter) const {
    if (filter)
        graph.attachFilter(filter);
}

void ModeContext::detach(FilterPlaceholder *filter) const {
    if (filter)
        graph.detachFilter(filter);
}

void ModeContext::stopGraph() const {
    if (!graph.stop())
        qCDebug(lcApp) << "graph did not stop";
    state.setPlayState(PlayState::Stopped);
}

void ModeContext::reactivate() const {
    graph.setActive(false);
    graph.setActive(true);
}

} // namespace zuv
