#pragma once

#include "capture/deviceinterfaces.h"

#include <QList>

namespace zuv {

// The crossbar of a card whose inputs are chosen one video input and one audio input at a
// time: the pin layout and routing rules, with the switching left to the backend.
class InputCrossbar : public Crossbar {
public:
    int outputPinCount() const override;
    int inputPinCount() const override;
    std::optional<CrossbarPin> pinInfo(PinDirection direction, int index) const override;
    bool CanRoute(int outputPin, int inputPin) const override;
    ResultCode Route(int outputPin, int inputPin) override;
    std::optional<int> get_IsRoutedTo(int outputPin) const override;

    static constexpr int VideoDecoderPin = 0;
    static constexpr int AudioDecoderPin = 1;

protected:
    virtual QList<CrossbarPin> videoInputs() const = 0;
    virtual QList<CrossbarPin> audioInputs() const = 0;
    virtual bool selectVideoInput(int index) = 0;
    virtual bool selectAudioInput(int index) = 0;
    virtual std::optional<int> currentVideoInput() const = 0;
    virtual std::optional<int> currentAudioInput() const = 0;
};

} // namespace zuv
