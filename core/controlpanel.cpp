#include "core/controlpanel.h"

#include "core/playercore.h"

namespace zuv {

namespace {

const QString kOverlayPanel = QStringLiteral("Overlay");

QStringList namesOf(const auto &devices) {
    QStringList names;
    for (const auto &device : devices)
        names.append(device.name);
    return names;
}

// The stored choice when it names an entry, else the first entry; -1 for an empty list.
int chosenEntry(int stored, qsizetype count) {
    if (count == 0)
        return -1;
    return stored >= 0 && stored < count ? stored : 0;
}

int entryWithWidth(const QStringList &entries, int width, int unchanged) {
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (resolutionOf(entries.at(i)).width() == width)
            return int(i);
    return unchanged;
}

void checkOneOf(CommandTable &commands, std::initializer_list<const char *> ids, int chosen) {
    int index = 0;
    for (const char *id : ids)
        commands.setChecked(QString::fromLatin1(id), index++ == chosen);
}

struct Help {
    const char *control;
    const char *title;
    const char *text;
};

// What each option does, as the rest of the program behaves.
const Help kHelp[] = {
    {"Video Renderer", "Video Renderer",
     "The window that shows the picture. The choice takes effect at once: a playing file or a "
     "running TV picture is released and taken back with the new window.\n\n"
     "# DSWindowEx: the overlay window. Needed for the aspect ratio choice, the desktop view, "
     "the image settings (brightness, contrast, hue, saturation), the on-screen texts and DVD "
     "playback.\n\n"
     "# VMR9: a plain video window that works on every display. DVDs cannot be played with it, "
     "and the aspect ratio, desktop view and image settings are not available."},
    {"Auto Full Screen Start", "Auto Full Screen Start",
     "When a file is given on the command line (for example by opening it from the file "
     "manager), the player starts in full screen."},
    {"Remember Mode", "Remember Mode",
     "At start the player enters again the mode it was in when it was closed: TV, FM, a file "
     "or a stream."},
    {"Compact Mode", "Compact Mode",
     "A narrower main window with a lower button row: the volume sliders, the \"Mute\" box, "
     "the digital zoom slider, the \"Volume\" and \"Digital Zoom\" labels, the \"Repeat\" "
     "and \"Auto SD\" boxes and the playlist disappear, and in the card modes the channel list "
     "as well. Ticked here, it takes effect at the next start; the \"M\" key and View > "
     "Compact Mode switch it at once."},
    {"Remember Window Position", "Remember Window Position",
     "The main window opens where it was, with the size it had, when the player was last "
     "closed. Unticked, it opens centred on the screen."},
    {"Show Marlowen Logo", "Show Marlowen Logo",
     "Shows the logo in the video area whenever there is no picture: at start, in FM mode, "
     "while broadcasting without preview and while a file without a picture (music) plays."},
    {"Fade In When Starting", "Fade In When Starting",
     "The main window fades in when the player starts, instead of appearing at once."},
    {"Aspect Ratio", "Aspect Ratio",
     "How a file's picture fills the video window (DSWindowEx only). The choice is used from "
     "the next start; View > Aspect Ratio changes it at once.\n\n"
     "# Stretched 4:3: the picture is stretched to fill the whole window.\n\n"
     "# Letterbox 16:9: the picture keeps its proportions, with black bars where the window "
     "is wider or taller.\n\n"
     "# Crop: the picture keeps its proportions and fills the window; what does not fit is "
     "cut off."},
    {"Time Settings", "Time Settings",
     "What the time panel of the status bar shows while a file plays.\n\n"
     "# Elapsed: the time played since the start of the file.\n\n"
     "# Remaining: the time left until the end of the file."},
    {"Offer Auto Resume", "Offer Auto Resume",
     "When a long file that was stopped before its end is opened again, the player asks "
     "whether to continue where it was left or to start from the beginning."},
    {"Auto Resume", "Auto Resume",
     "A long file that was stopped before its end continues where it was left, without "
     "asking."},
    {"Audio Renderer", "Audio Renderer",
     "The sound output that files opened with Sources > Custom play through. Files opened the "
     "normal way use the system's default output."},
    {"Apply Deinterlace", "Apply Deinterlace",
     "Files opened with Sources > Custom pass through a deinterlacer, which removes the comb "
     "lines of interlaced video (TV recordings)."},
    {"Capture Card", "Capture Card",
     "The capture device that TV mode, FM mode and TV broadcasting use: a TV card or any other "
     "video source such as a webcam."},
    {"Resolution", "Resolution",
     "The picture size the capture card delivers in TV mode. Larger sizes look sharper and "
     "need more processor time; a card that cannot deliver a size shows an error when TV "
     "starts."},
    {"Deinterlace", "Deinterlace",
     "How the TV picture is deinterlaced.\n\n"
     "# No Deinterlace: the picture is shown as the card delivers it; fast, but moving edges "
     "show comb lines at large sizes.\n\n"
     "# Normal Deinterlace: a simple, fast deinterlacer.\n\n"
     "# DScaler Deinterlace: a better, slower deinterlacer; its settings are offered by the "
     "\"Config\" button of the Capture View Options while TV runs."},
    {"Advanced", "Advanced",
     "Opens the advanced capture settings: the frame rate the card delivers (1 to 30 frames "
     "per second), the colour compression of the picture, and whether the card's capture pin "
     "is used instead of its preview pin."},
    {"Compatibilty Mode", "Compatibility Mode",
     "For webcams and drivers that do not work with the TV settings: the player shows whatever "
     "the device delivers, without setting its input, TV standard, tuner or picture format."},
    {"Video Window", "Video Window",
     "Applies the Control Panel, then opens the Capture View Options: the picture size, the "
     "deinterlacer and the compatibility mode, the card's video settings (brightness, "
     "contrast, hue, saturation), its input routing (crossbar) and its tuner, and the advanced "
     "settings."},
    {"Audio Card", "Audio Card",
     "The sound capture device that carries the TV card's sound in TV mode, FM mode and "
     "broadcasts. Without one, the card's sound is left to the sound card's line input."},
    {"Audio Options", "Audio Options",
     "Opens the Audio Setup: the sound card's mixer, the line the TV card's sound comes in on, "
     "its volume and mute, and the bass and treble levels used in TV mode."},
    {"Enhanced Audio Mode", "Enhanced Audio Mode",
     "The sound card's TV line is silenced while channels and modes are switched, so no noise "
     "is heard between channels, and the TV bass and treble levels are set when TV starts; at "
     "exit the TV line is left silent. A second running copy of ZUV Player never touches the "
     "mixer: it leaves the sound settings to the copy that was started first."},
    {"Channel Setup", "Channel Setup",
     "Opens the Channel Setup: add, remove and rename channels, scan a frequency range for "
     "stations, fine-tune a channel and store its own volume and picture settings."},
    {"OSD Channel Names", "OSD Channel Names",
     "When the channel changes, its name is shown over the picture for four seconds."},
    {"Input Resolution", "Input Resolution",
     "The picture size taken from the capture card while broadcasting TV. Sizes up to "
     "384x288 can be previewed while broadcasting; larger sizes can use the deinterlace "
     "filter instead."},
    {"Output Resolution", "Output Resolution",
     "The picture size of the stream sent to the viewers. Larger sizes need more bandwidth."},
    {"Codec", "Codec",
     "The stream profile of the broadcast: audio and video with one of the standard video "
     "codecs, the screen codec for desktop broadcasts (with or without sound), or sound "
     "only."},
    {"Use Deinterlace Filter", "Use Deinterlace Filter",
     "The broadcast picture passes through a deinterlacer. Available only with an input "
     "resolution larger than 384x288."},
    {"Preview While Broadcast", "Preview While Broadcast",
     "The broadcast picture is also shown in the player while it is sent. Available only with "
     "an input resolution up to 384x288."},
    {"Save Broadcast", "Save Broadcast",
     "A copy of the broadcast stream is written to the local file chosen in the Broadcasting "
     "Options."},
    {"Callvote Mode", "Callvote Mode",
     "Viewers may not change the channel directly: their requests to change up, down or to a "
     "named channel are refused, and a channel is changed only by a call vote that the "
     "viewers win. Call votes work whether or not this is ticked."},
    {"Deny Remote Channel", "Deny Remote Channel Change",
     "Viewers connected with ZUV Remote Chat cannot change the channel, neither directly nor "
     "by a call vote; they can still chat and list the channels."},
    {"Broadcast Window", "Broadcast Window",
     "Applies the Control Panel, then opens the Broadcasting Options: sizes, codec, bitrates, "
     "frame rate, ports, maximum users, the remote-control password, the local copy and the "
     "presets."},
};

} // namespace

const QStringList &captureResolutionEntries() {
    static const QStringList entries{
        QStringLiteral("80x60"),   QStringLiteral("120x90"),  QStringLiteral("160x120"),
        QStringLiteral("240x180"), QStringLiteral("320x240"), QStringLiteral("384x288"),
        QStringLiteral("480x360"), QStringLiteral("640x480"), QStringLiteral("768x576")};
    return entries;
}

const QStringList &broadcastResolutionEntries() {
    static const QStringList entries{QStringLiteral("160x120"), QStringLiteral("240x180"),
                                     QStringLiteral("320x240"), QStringLiteral("384x288"),
                                     QStringLiteral("480x360"), QStringLiteral("640x480"),
                                     QStringLiteral("768x576")};
    return entries;
}

const QStringList &broadcastCodecEntries() {
    static const QStringList entries{QStringLiteral("Audio+Video Standard V9"),
                                     QStringLiteral("Audio+Video Standard V8"),
                                     QStringLiteral("Audio+Video Standard V7"),
                                     QStringLiteral("Audio+Video Standard V1"),
                                     QStringLiteral("Audio+Video Screen V9"),
                                     QStringLiteral("Video Screen V9"),
                                     QStringLiteral("Audio V9")};
    return entries;
}

const QStringList &aspectRatioEntries() {
    static const QStringList entries{QStringLiteral("Stretched 4:3"),
                                     QStringLiteral("Letterbox 16:9"), QStringLiteral("Crop")};
    return entries;
}

const QStringList &deinterlaceEntries() {
    static const QStringList entries{QStringLiteral("No Deinterlace"),
                                     QStringLiteral("Normal Deinterlace"),
                                     QStringLiteral("DScaler Deinterlace")};
    return entries;
}

QSize resolutionOf(const QString &entry) {
    const QStringList parts = entry.split(QLatin1Char('x'));
    bool widthOk = false;
    bool heightOk = false;
    const int width = parts.value(0).toInt(&widthOk);
    const int height = parts.value(1).toInt(&heightOk);
    if (parts.size() != 2 || !widthOk || !heightOk)
        return {};
    return {width, height};
}

void gatherControlPanel(PlayerCore &core, ControlPanelState &s) {
    const CommandTable &c = core.commands();
    const auto checked = [&c](const char *id) { return c.isChecked(QString::fromLatin1(id)); };
    const PlayerOptions &options = core.options();
    const Settings &settings = core.settings();

    s.videoRenderer = core.statusPanel(3) == kOverlayPanel ? 0 : 1;
    s.autoFullScreenStart = options.autoFullScreen();
    s.rememberMode = options.rememberMode();
    s.compactMode = options.compactMode();
    s.rememberWindowPosition = options.rememberWindowPosition();
    s.showLogo = options.showLogo();
    s.fadeIn = options.fadeIn();

    s.aspectRatio = 1;
    if (checked("Stretched1"))
        s.aspectRatio = 0;
    else if (checked("LetterBox1"))
        s.aspectRatio = 1;
    else if (checked("Crop1"))
        s.aspectRatio = 2;
    if (checked("Elapsed1"))
        s.timeSettings = 0;
    else if (checked("Remaining1"))
        s.timeSettings = 1;
    s.offerAutoResume = options.offerAutoResume();
    s.autoResume = options.autoResume();
    s.audioRenderers = namesOf(core.playback().renderers->devices());
    s.audioRenderer = chosenEntry(settings.audioRendererChosen, s.audioRenderers.size());
    s.applyDeinterlace = options.applyDeinterlace();

    s.captureCards = namesOf(core.captureDevices().videoCaptureDevices());
    s.captureCard = chosenEntry(settings.videoCaptureItem, s.captureCards.size());
    s.resolution = entryWithWidth(captureResolutionEntries(), settings.captureWidth, s.resolution);
    s.deinterlace = settings.deinterlaceMode;
    s.compatibilityMode = settings.webcamMode;
    s.audioCards = namesOf(core.captureDevices().audioCaptureDevices());
    s.audioCard = chosenEntry(settings.audioCaptureItem, s.audioCards.size());
    s.enhancedAudioMode = options.enhancedAudio();
    s.osdChannelNames = options.osdChannelNames();

    s.inputResolution = entryWithWidth(broadcastResolutionEntries(), settings.broadcastInputWidth,
                                       s.inputResolution);
    s.outputResolution = entryWithWidth(broadcastResolutionEntries(), settings.broadcastOutputWidth,
                                        s.outputResolution);
    s.codec = settings.broadcastCodec;
    s.useDeinterlaceFilter = settings.broadcastDeinterlace;
    s.previewWhileBroadcast = settings.broadcastPreview;
    s.saveBroadcast = settings.broadcastSaveCopy;
    s.callvoteMode = settings.callvoteMode;
    s.denyRemoteChannel = !settings.remoteChannelChange;
    s.relay = relayControlsFrom(settings.relay);
    applyAvailability(s);
}

void applyAvailability(ControlPanelState &s) {
    if (s.inputResolution >= 0 && s.inputResolution <= 3) {
        s.useDeinterlaceFilter = false;
        s.useDeinterlaceFilterEnabled = false;
        s.previewWhileBroadcastEnabled = true;
    } else {
        s.previewWhileBroadcast = false;
        s.previewWhileBroadcastEnabled = false;
        s.useDeinterlaceFilterEnabled = true;
    }
}

bool applyControlPanel(PlayerCore &core, ControlPanelHost &host, const ControlPanelState &s) {
    CommandTable &c = core.commands();
    PlayerOptions &options = core.options();
    Settings &settings = core.settings();

    // The renderer runs again even unchanged: a live graph is released and taken back.
    c.run(QString::fromLatin1(s.videoRenderer == 0 ? "Overlay1" : "VMR1"));
    options.setAutoFullScreen(s.autoFullScreenStart);
    options.setRememberMode(s.rememberMode);
    options.setCompactMode(s.compactMode); // the layout follows at the next start
    options.setRememberWindowPosition(s.rememberWindowPosition);
    options.setShowLogo(s.showLogo);
    options.setFadeIn(s.fadeIn);
    checkOneOf(c, {"Stretched1", "LetterBox1", "Crop1"}, s.aspectRatio);
    checkOneOf(c, {"Elapsed1", "Remaining1"}, s.timeSettings);
    options.setOfferAutoResume(s.offerAutoResume);
    options.setAutoResume(s.autoResume);
    options.setApplyDeinterlace(s.applyDeinterlace);

    if (s.audioRenderer < 0 || s.audioRenderer >= core.playback().renderers->devices().size())
        return false;
    host.checkAudioRendererItem(s.audioRenderer);
    if (s.audioRenderer != core.playback().renderers->chosenIndex())
        core.playback().renderers->OnSelectDevice3(s.audioRenderer);

    if (s.captureCard < 0 || s.captureCard >= core.captureDevices().videoCaptureDevices().size())
        return false;
    host.checkVideoDeviceItem(s.captureCard);
    core.captureDevices().OnSelectDevice(s.captureCard);

    const QSize capture = s.resolution < 0
                              ? QSize(768, 576)
                              : resolutionOf(captureResolutionEntries().value(s.resolution));
    if (capture.isValid()) {
        settings.captureWidth = capture.width();
        settings.captureHeight = capture.height();
    }
    if (s.deinterlace >= 0 && s.deinterlace < deinterlaceEntries().size())
        settings.deinterlaceMode = s.deinterlace;
    settings.webcamMode = s.compatibilityMode;

    if (s.audioCard < 0 || s.audioCard >= core.captureDevices().audioCaptureDevices().size())
        return false;
    host.checkAudioDeviceItem(s.audioCard);
    core.captureDevices().OnSelectDevice2(s.audioCard);
    options.setEnhancedAudio(s.enhancedAudioMode);
    options.setOsdChannelNames(s.osdChannelNames);

    const QSize output = resolutionOf(broadcastResolutionEntries().value(s.outputResolution));
    if (output.isValid()) {
        settings.broadcastOutputWidth = output.width();
        settings.broadcastOutputHeight = output.height();
    }
    const QSize input = resolutionOf(broadcastResolutionEntries().value(s.inputResolution));
    if (input.isValid()) {
        settings.broadcastInputWidth = input.width();
        settings.broadcastInputHeight = input.height();
    }
    if (s.codec >= 0 && s.codec < broadcastCodecEntries().size())
        settings.broadcastCodec = s.codec;
    settings.broadcastPreview = s.previewWhileBroadcast;
    settings.broadcastSaveCopy = s.saveBroadcast;
    settings.broadcastDeinterlace = s.useDeinterlaceFilter;
    settings.remoteChannelChange = !s.denyRemoteChannel;
    settings.callvoteMode = s.callvoteMode;
    RelaySettings relay;
    if (const QString refusal = relaySettingsFrom(s.relay, &relay); refusal.isEmpty())
        settings.relay = relay;
    else
        core.log().add(QStringLiteral("control panel: the relay is left as it was: ") + refusal);
    return true;
}

QString controlPanelHelp(const QString &control) {
    for (const Help &help : kHelp)
        if (control == QLatin1String(help.control))
            return QString::fromLatin1(help.title) + QStringLiteral("\n\n") +
                   QString::fromLatin1(help.text);
    return {};
}

QStringList controlPanelHelpControls() {
    QStringList controls;
    for (const Help &help : kHelp)
        controls.append(QString::fromLatin1(help.control));
    return controls;
}

} // namespace zuv
