#pragma once

#include "capture/channeltuner.h"
#include "capture/deviceinterfaces.h"

#include <memory>

namespace zuv {

// What a chosen capture device offers; each member is null when the device lacks it (a webcam
// has no crossbar, decoder or tuner).
struct CaptureDeviceInterfaces {
    std::unique_ptr<Crossbar> crossbar;
    std::unique_ptr<VideoDecoder> decoder;
    std::unique_ptr<ChannelTuner> tuner;
    std::unique_ptr<StreamConfig> streamConfig;
    std::unique_ptr<VideoControls> controls;
};

} // namespace zuv
