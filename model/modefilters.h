#pragma once

namespace zuv {

class FilterPlaceholder;

// The filter components that the source modes attach to the graph and detach from it.
struct ModeFilters {
    FilterPlaceholder *VideoFilter = nullptr;
    FilterPlaceholder *AudioFilter = nullptr;
    FilterPlaceholder *Deinterlace = nullptr;
    FilterPlaceholder *Deinterlace2 = nullptr;
    FilterPlaceholder *vobsubfilter = nullptr;
    FilterPlaceholder *FileSource = nullptr;
    FilterPlaceholder *AudioRender = nullptr;
    FilterPlaceholder *PushSource = nullptr;
    FilterPlaceholder *ASFWriter1 = nullptr;
};

} // namespace zuv
