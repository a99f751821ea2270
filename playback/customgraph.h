#pragma once

#include "platform/filtergraph.h"

#include <QString>

namespace zuv {

// The hand-built graph of custom mode: the file source and its demuxing, the video through the
// deinterlacer, through the subtitle overlay (vobsubfilter) for the overlay renderer, or straight
// to the video sink, and the audio into the chosen audio renderer.
struct CustomGraphPlan {
    QString file;
    bool deinterlace = false;    // "Apply Deinterlace"
    bool overlayRenderer = true; // "DSWindowEx": the overlay window, which carries subtitles
    QString deinterlacer;        // gst-launch description of the Deinterlace component
    QString audioRenderer;       // gst-launch description of the AudioRender component
    QString subtitleFile;        // drawn by the overlay; empty: none
    bool subtitlesHidden = false;

    bool carriesSubtitles() const { return !deinterlace && overlayRenderer; }
};

// Builds the plan's pipeline and hands it to the graph, which opens it stopped on its first
// frame; returns at once. `done` follows as for FilterGraph::adoptPipeline; a part that cannot be
// built or linked fails the same way, with the graph left empty.
void renderCustomGraph(FilterGraph &graph, const CustomGraphPlan &plan, QObject *context,
                       OpenDone done);

} // namespace zuv
