#include "core/modecleanup.h"

#include "platform/dialogs.h"
#include "platform/filtergraph.h"
#include "platform/filterplaceholder.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcApp)

namespace zuv {

QStringList fileModeItems() {
    return {QStringLiteral("Repeat1"),          QStringLiteral("AutoResume1"),
            QStringLiteral("AutoResume2"),      QStringLiteral("FileProprieties1"),
            QStringLiteral("FileProprieties2"), QStringLiteral("ShowOSD1"),
            QStringLiteral("Subtitles1"),       QStringLiteral("Subtitles2"),
            QStringLiteral("imeline1")};
}

QStringList customModeItems() {
    return {QStringLiteral("Devices3"), QStringLiteral("ApplyDeinterlace1")};
}

QStringList tvModeItems() {
    return {QStringLiteral("Devices"),
            QStringLiteral("Devices2"),
            QStringLiteral("CaptureView1"),
            QStringLiteral("AudioOptions1"),
            QStringLiteral("BroadcastingOptions1"),
            QStringLiteral("ChannelSetup1"),
            QStringLiteral("ChannelSetup2"),
            QStringLiteral("SilentChannelChange1"),
            QStringLiteral("OSDChannelNames1"),
            QStringLiteral("Channels1"),
            QStringLiteral("RecallChannel1"),
            QStringLiteral("CaptureOptions1"),
            QStringLiteral("Mute1")};
}

QStringList fmModeItems() {
    return {QStringLiteral("Devices"),
            QStringLiteral("Devices2"),
            QStringLiteral("CaptureView1"),
            QStringLiteral("AudioOptions1"),
            QStringLiteral("SilentChannelChange1"),
            QStringLiteral("Mute1")};
}

ModeCleanup::ModeCleanup(SourceState &state, FilterGraph &graph, const ModeFilters &filters,
                         ModeHost &host, DialogService &dialogs)
    : m_state(state), m_graph(graph), m_filters(filters), m_host(host), m_dialogs(dialogs) {}

void ModeCleanup::attach(FilterPlaceholder *filter) {
    if (filter)
        m_graph.attachFilter(filter);
}

void ModeCleanup::detach(FilterPlaceholder *filter) {
    if (filter)
        m_graph.detachFilter(filter);
}

void ModeCleanup::stopGraph() {
    if (!m_graph.stop())
        qCDebug(lcApp) << "graph did not stop";
    m_state.setPlayState(PlayState::Stopped);
}

bool ModeCleanup::FilterCleanup(SourceMode target) {
    try {
        m_host.restoreDefaultBassTreble();
        leave(m_state.mode());
        prepare(target);
    } catch (const std::exception &error) {
        qCWarning(lcApp) << "filter cleanup failed:" << error.what();
        m_dialogs.showMessage(QStringLiteral("An error has occured during filter cleanup..."));
        return false;
    }
    return true;
}

void ModeCleanup::leave(SourceMode mode) {
    const ModeFilters &f = m_filters;
    switch (mode) {
    case SourceMode::None:
        break;
    case SourceMode::Normal:
    case SourceMode::Custom:
        m_host.noteFileVolume();
        stopGraph();
        m_graph.clearGraph();
        detach(f.vobsubfilter);
        m_host.setItemsVisible(fileModeItems(), false);
        if (mode == SourceMode::Custom) {
            detach(f.AudioRender);
            detach(f.FileSource);
            detach(f.Deinterlace);
            m_host.setItemsVisible(customModeItems(), false);
        }
        break;
    case SourceMode::Tv:
        stopGraph();
        m_graph.clearGraph();
        detach(f.VideoFilter);
        detach(f.Deinterlace);
        detach(f.Deinterlace2);
        m_host.noteLastTvChannel();
        m_host.setItemsVisible(tvModeItems(), false);
        break;
    case SourceMode::Fm:
        stopGraph();
        m_graph.clearGraph();
        detach(f.VideoFilter);
        m_host.setItemsVisible(fmModeItems(), false);
        break;
    case SourceMode::BcastPrev:
    case SourceMode::BcastNoPrev:
        m_graph.stop();
        m_graph.setActive(false);
        m_state.setPlayState(PlayState::Stopped);
        m_graph.clearGraph();
        if (f.AudioFilter)
            f.AudioFilter->unbind();
        detach(f.AudioFilter);
        detach(f.VideoFilter);
        detach(f.ASFWriter1);
        detach(f.Deinterlace);
        m_host.noteLastTvChannel();
        m_host.setItemsVisible(tvModeItems(), false);
        m_host.clearStatusPanel(2);
        break;
    case SourceMode::Url:
        m_host.noteFileVolume();
        m_graph.stop();
        m_graph.setActive(false);
        m_state.setPlayState(PlayState::Stopped);
        m_graph.clearGraph();
        break;
    case SourceMode::Dvd:
        stopGraph();
        m_graph.clearGraph();
        break;
    case SourceMode::FromFile:
        stopGraph();
        m_graph.setActive(false);
        m_graph.clearGraph();
        detach(f.FileSource);
        detach(f.ASFWriter1);
        m_host.setItemsVisible({QStringLiteral("BroadcastingOptions1")}, false);
        break;
    case SourceMode::FromDesktop:
        stopGraph();
        m_graph.setActive(false);
        m_graph.clearGraph();
        if (f.AudioFilter)
            f.AudioFilter->unbind();
        detach(f.AudioFilter);
        detach(f.PushSource);
        detach(f.ASFWriter1);
        m_host.setItemsVisible({QStringLiteral("BroadcastingOptions1"), QStringLiteral("Devices2")},
                               false);
        break;
    }
}

void ModeCleanup::prepare(SourceMode mode) {
    const ModeFilters &f = m_filters;
    auto reactivate = [this] {
        m_graph.setActive(false);
        m_graph.setActive(true);
    };
    switch (mode) {
    case SourceMode::None:
        break;
    case SourceMode::Normal:
        m_graph.setMode(GraphMode::Normal);
        reactivate();
        m_host.TVComponents(false);
        m_host.setItemsVisible(fileModeItems(), true);
        break;
    case SourceMode::Custom:
        m_host.bindChosenAudioRenderer();
        m_graph.setMode(GraphMode::Capture);
        reactivate();
        m_host.bindChosenAudioRenderer();
        attach(f.AudioRender);
        attach(f.FileSource);
        if (m_host.applyDeinterlaceChecked())
            attach(f.Deinterlace);
        attach(f.vobsubfilter);
        m_host.TVComponents(false);
        m_host.setItemsVisible(fileModeItems() + customModeItems(), true);
        break;
    case SourceMode::Tv:
        m_graph.setMode(GraphMode::Capture);
        m_graph.setActive(false);
        attach(f.VideoFilter);
        if (m_host.deinterlaceMode() == 1)
            attach(f.Deinterlace);
        else if (m_host.deinterlaceMode() == 2)
            attach(f.Deinterlace2);
        m_graph.setActive(true);
        m_host.restoreTvBassTreble();
        m_host.TVComponents(true);
        m_host.setItemsVisible(tvModeItems(), true);
        break;
    case SourceMode::Fm:
        m_graph.setMode(GraphMode::Capture);
        m_graph.clearGraph();
        m_graph.setActive(false);
        attach(f.VideoFilter);
        m_graph.setActive(true);
        m_host.TVComponents(true);
        m_host.setItemsVisible(fmModeItems(), true);
        break;
    case SourceMode::BcastPrev:
    case SourceMode::BcastNoPrev:
        m_graph.setMode(GraphMode::Capture);
        m_graph.setActive(false);
        attach(f.VideoFilter);
        attach(f.AudioFilter);
        if (m_host.broadcastDeinterlace())
            attach(f.Deinterlace);
        m_host.bindChosenAudioCaptureDevice();
        m_graph.setActive(true);
        attach(f.ASFWriter1);
        m_host.restoreTvBassTreble();
        m_host.TVComponents(true);
        m_host.setItemsVisible(tvModeItems(), true);
        break;
    case SourceMode::Url:
        m_graph.setMode(GraphMode::Capture);
        m_graph.clearGraph();
        reactivate();
        m_host.TVComponents(false);
        break;
    case SourceMode::Dvd:
        m_graph.clearGraph();
        m_graph.setMode(GraphMode::Dvd);
        reactivate();
        break;
    case SourceMode::FromFile:
        m_graph.setActive(false);
        m_graph.setMode(GraphMode::Capture);
        m_graph.setActive(true);
        attach(f.ASFWriter1);
        attach(f.FileSource);
        m_host.TVComponents(false);
        m_host.setItemsVisible({QStringLiteral("BroadcastingOptions1")}, true);
        break;
    case SourceMode::FromDesktop:
        m_graph.setActive(false);
        m_graph.setMode(GraphMode::Capture);
        m_host.bindChosenAudioCaptureDevice();
        m_graph.setActive(true);
        attach(f.ASFWriter1);
        attach(f.PushSource);
        attach(f.AudioFilter);
        m_host.TVComponents(false);
        m_host.setItemsVisible({QStringLiteral("BroadcastingOptions1"), QStringLiteral("Devices2")},
                               true);
        break;
    }
}

} // namespace zuv
