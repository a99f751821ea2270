#pragma once

#include "capture/capturedevice.h"
#include "platform/gstptr.h"

#include <QDialog>

#include <functional>
#include <memory>

class QTabWidget;

namespace zuv {

class AudioMixer;
class DialogService;

// The property pages of one object in a frame of tabs, titled with the object's name. Each change
// takes effect at once; OK keeps the changes and Cancel puts back what the pages found.
class PropertyFrame : public QDialog {
    Q_OBJECT
public:
    PropertyFrame(QWidget *owner, const QString &title);

    void addPage(const QString &name, QWidget *page, std::function<void()> revert);
    QTabWidget *tabs() const { return m_tabs; }
    void cancel();

private:
    QTabWidget *m_tabs;
    QList<std::function<void()>> m_reverts;
};

// Each builder returns a frame that deletes itself when closed, or null when the object has
// nothing to show. The frame holds the interfaces it changes for as long as it is open.
using SharedCard = std::shared_ptr<CaptureDeviceInterfaces>;

// "Video Settings": a slider per picture control of the device.
PropertyFrame *createVideoSettingsFrame(QWidget *owner, const QString &title, SharedCard card,
                                        DialogService &dialogs);
// "Crossbar": the input routed to each output pin.
PropertyFrame *createCrossbarFrame(QWidget *owner, const QString &title, SharedCard card,
                                   DialogService &dialogs);
// "TV Tuner": frequency, signal and the decoder's standard.
PropertyFrame *createTvTunerFrame(QWidget *owner, const QString &title, SharedCard card,
                                  DialogService &dialogs);
// "Recording": the volume and the record switch of each input of the mixer's recording
// destination. Read-only pages show the values and change nothing. The frame closes when the
// mixer goes away.
PropertyFrame *createRecordingFrame(QWidget *owner, const QString &title, AudioMixer &device,
                                    int mixer, bool readOnly);
// "Config": the settings of a running greedyh deinterlacer.
PropertyFrame *createDeinterlacerFrame(QWidget *owner, const QString &title,
                                       GstObjectPtr<GstElement> deinterlacer);

} // namespace zuv
