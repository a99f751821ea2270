/*
 * Keeps the attached filter placeholders in attach order as weak pointers. A placeholder destroyed
 * elsewhere leaves a null entry, which the lookups skip until the next detach sweeps it out.
 */
#include "platform/filtergraph.h"

#include "platform/filterplaceholder.h"

namespace zuv {

FilterGraph::FilterGraph(QObject *parent) : QObject(parent) {}

FilterGraph::~FilterGraph() = default;

void FilterGraph::attachFilter(FilterPlaceholder *filter) {
    if (filter && !isAttached(filter))
        m_attached.append(filter);
}

void FilterGraph::detachFilter(FilterPlaceholder *filter) {
    m_attached.removeIf([filter](const QPointer<FilterPlaceholder> &entry) {
        return entry.isNull() || entry.data() == filter;
    });
}

bool FilterGraph::isAttached(const FilterPlaceholder *filter) const {
    // Without this check null would match the entry of a destroyed filter.
    if (!filter)
        return false;
    for (const QPointer<FilterPlaceholder> &entry : m_attached) {
        if (entry.data() == filter)
            return true;
    }
    return false;
}

QList<FilterPlaceholder *> FilterGraph::attachedFilters() const {
    QList<FilterPlaceholder *> filters;
    for (const QPointer<FilterPlaceholder> &entry : m_attached) {
        if (!entry.isNull())
            filters.append(entry.data());
    }
    return filters;
}

} // namespace zuv
