/*
 * Numbers the pins of a crossbar over a subclass's two input lists and turns pin numbers into list
 * indexes. Video inputs come first and audio inputs after them, so with two video inputs and one
 * audio input the audio one is pin 2. CanRoute holds the pairing rules, and Route asks it before
 * switching. No list is cached, so the subclass must keep its inputs in the same order between
 * calls.
 */
#include "capture/inputcrossbar.h"

namespace zuv {

// The audio output exists only while there is an audio input; the other methods test this count
// before they accept AudioDecoderPin.
int InputCrossbar::outputPinCount() const {
    return audioInputs().isEmpty() ? 1 : 2;
}

int InputCrossbar::inputPinCount() const {
    return int(videoInputs().size() + audioInputs().size());
}

std::optional<CrossbarPin> InputCrossbar::pinInfo(PinDirection direction, int index) const {
    if (direction == PinDirection::Output) {
        if (index == VideoDecoderPin)
            return CrossbarPin{QStringLiteral("Video Decoder"),
                               PhysicalConnectorType::Video_VideoDecoder};
        if (index == AudioDecoderPin && outputPinCount() > 1)
            return CrossbarPin{QStringLiteral("Audio Decoder"),
                               PhysicalConnectorType::Audio_AudioDecoder};
        return std::nullopt;
    }
    const QList<CrossbarPin> video = videoInputs();
    if (index >= 0 && index < video.size())
        return video.at(index);
    const QList<CrossbarPin> audio = audioInputs();
    const int audioIndex = index - int(video.size());
    if (audioIndex >= 0 && audioIndex < audio.size())
        return audio.at(audioIndex);
    return std::nullopt;
}

bool InputCrossbar::CanRoute(int outputPin, int inputPin) const {
    const int videoCount = int(videoInputs().size());
    if (outputPin == VideoDecoderPin)
        return inputPin >= 0 && inputPin < videoCount;
    if (outputPin == AudioDecoderPin && outputPinCount() > 1)
        return inputPin >= videoCount && inputPin < inputPinCount();
    return false;
}

ResultCode InputCrossbar::Route(int outputPin, int inputPin) {
    if (!CanRoute(outputPin, inputPin))
        return E_INVALIDARG;
    // CanRoute has passed, so the audio index cannot be negative: pin 2 minus two video inputs
    // gives 0.
    const bool switched = outputPin == VideoDecoderPin
                              ? selectVideoInput(inputPin)
                              : selectAudioInput(inputPin - int(videoInputs().size()));
    return switched ? S_OK : E_FAIL;
}

std::optional<int> InputCrossbar::get_IsRoutedTo(int outputPin) const {
    if (outputPin == VideoDecoderPin)
        return currentVideoInput();
    if (outputPin == AudioDecoderPin && outputPinCount() > 1) {
        const std::optional<int> audio = currentAudioInput();
        if (audio)
            return *audio + int(videoInputs().size());
    }
    return std::nullopt;
}

} // namespace zuv
