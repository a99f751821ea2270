#pragma once

#include <QString>

namespace zuv {

class FilterGraph;
class FilterPlaceholder;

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

// Builds the plan's pipeline and hands it to the graph (which must be the GStreamer graph),
// opened and paused on its first frame. False with *error when any part cannot be built or
// linked, or the file does not open.
bool renderCustomGraph(FilterGraph &graph, const CustomGraphPlan &plan, QString *error);

} // namespace zuv
