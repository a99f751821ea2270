/*
 * Makes named placeholders from a fixed table and keeps the element description bound to each.
 * createStandard finds a name in the table and takes over its role and default description. Later
 * bind and unbind replace description and display name together, and emit bindingChanged only when
 * one of them differs.
 */
#include "platform/filterplaceholder.h"

#include <array>

namespace zuv {

namespace {

struct StandardFilter {
    const char *name;
    FilterPlaceholder::Role role;
    const char *description; // empty: bound later to a device or a user's choice
};

constexpr std::array kStandardFilters{
    StandardFilter{"VideoFilter", FilterPlaceholder::Role::VideoSource, ""},
    StandardFilter{"AudioFilter", FilterPlaceholder::Role::AudioSource, ""},
    StandardFilter{"Deinterlace", FilterPlaceholder::Role::VideoTransform,
                   "deinterlace method=linear"},
    StandardFilter{"Deinterlace2", FilterPlaceholder::Role::VideoTransform,
                   "deinterlace method=greedyh"},
    StandardFilter{"vobsubfilter", FilterPlaceholder::Role::VideoTransform, ""},
    StandardFilter{"FileSource", FilterPlaceholder::Role::FileSource, ""},
    StandardFilter{"AudioRender", FilterPlaceholder::Role::AudioRenderer, ""},
    StandardFilter{"PushSource", FilterPlaceholder::Role::VideoSource,
                   "ximagesrc use-damage=false"},
    StandardFilter{"ASFWriter1", FilterPlaceholder::Role::Writer, ""},
};

} // namespace

FilterPlaceholder::FilterPlaceholder(const QString &name, Role role, QObject *parent)
    : QObject(parent), m_role(role) {
    setObjectName(name);
}

FilterPlaceholder *FilterPlaceholder::createStandard(const QString &name, QObject *parent) {
    for (const StandardFilter &standard : kStandardFilters) {
        if (name != QLatin1String(standard.name))
            continue;
        auto *filter = new FilterPlaceholder(name, standard.role, parent);
        // Set directly rather than through bind: nothing can be connected to the signal of an
        // object just made. An empty description leaves the placeholder unbound.
        filter->m_description = QString::fromLatin1(standard.description);
        return filter;
    }
    return nullptr;
}

void FilterPlaceholder::bind(const QString &description, const QString &displayName) {
    // Trimmed before the comparison, so surrounding blanks alone are no change, and a description
    // of nothing but blanks leaves the placeholder unbound.
    const QString trimmed = description.trimmed();
    if (trimmed == m_description && displayName == m_displayName)
        return;
    m_description = trimmed;
    m_displayName = displayName;
    emit bindingChanged();
}

void FilterPlaceholder::unbind() {
    // Both are tested because bind can store a display name with an empty description.
    if (m_description.isEmpty() && m_displayName.isEmpty())
        return;
    m_description.clear();
    m_displayName.clear();
    emit bindingChanged();
}

} // namespace zuv
