#include "app/capturecommands.h"

#include "app/advancedsettings.h"
#include "app/capturepropertypages.h"
#include "app/captureviewoptions.h"
#include "app/channelcommands.h"
#include "app/secondarywindows.h"
#include "capture/propertypages.h"
#include "capture/soundmixer.h"
#include "core/playercore.h"
#include "platform/dialogs.h"
#include "platform/filtergraph.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMainWindow>

Q_DECLARE_LOGGING_CATEGORY(lcApp)

namespace zuv {

namespace {

const QString kDscalerError = QStringLiteral(
    "There was an error accessing interfaces for the DScaler Deinterlace filter. If it is not "
    "installed then please install it from ZUV Components. Also make sure that it is selected in "
    "the deinterlace dropdown");

} // namespace

CaptureCommands::CaptureCommands(QMainWindow &window, PlayerCore &core, const LanguageTexts &texts)
    : QObject(&window), m_window(window), m_core(core), m_texts(texts) {
    for (const char *id : {"CaptureView1", "CaptureOptions1"})
        m_core.commands().bind(QString::fromLatin1(id), [this] { CaptureView1Click(); });
}

TForm15 *CaptureCommands::advancedSettings() {
    return m_window.findChild<TForm15 *>();
}

TForm6 *CaptureCommands::captureViewOptions() {
    if (m_form6)
        return m_form6;
    m_form6 = m_window.findChild<TForm6 *>();
    if (!m_form6)
        return nullptr;
    TForm6::Hooks hooks;
    hooks.settings = &m_core.settings();
    hooks.dialogs = m_core.services().dialogs;
    hooks.texts = &m_texts;
    hooks.frameRateText = [this] {
        TForm15 *advanced = advancedSettings();
        return advanced ? advanced->frameRateText() : QString::number(m_core.settings().captureFps);
    };
    hooks.captureEngaged = [this] { return m_core.tv().liveCaptureEngaged(); };
    hooks.showPages = [this](TForm6::Pages pages) {
        switch (pages) {
        case TForm6::Pages::VideoSettings:
            ShowPropPage();
            break;
        case TForm6::Pages::Crossbar:
            ShowCrossbars();
            break;
        case TForm6::Pages::TvTuner:
            ShowTVTuner();
            break;
        case TForm6::Pages::Config:
            ShowPropPageDscaler();
            break;
        }
    };
    hooks.showChannelSetup = [this] {
        // Shown as it is: the tab control keeps its state.
        if (auto *channels = m_window.findChild<ChannelCommands *>()) {
            channels->showChannelSetup();
            return;
        }
        if (auto *form9 = m_window.findChild<TForm9 *>()) {
            form9->show();
            form9->raise();
        }
    };
    hooks.showAdvanced = [this] {
        if (TForm15 *advanced = advancedSettings()) {
            advanced->show();
            advanced->raise();
            advanced->activateWindow();
        }
    };
    hooks.reapply = [this] { m_core.tv().ReapplyCaptureSettings(); };
    m_form6->setHooks(std::move(hooks));
    return m_form6;
}

void CaptureCommands::CaptureView1Click() {
    TForm6 *form6 = captureViewOptions();
    if (!form6) {
        qCWarning(lcApp) << "the Capture View Options window does not exist";
        return;
    }
    form6->show();
    form6->raise();
    form6->activateWindow();
}

QWidget *CaptureCommands::frameOwner() const {
    // A dialog that holds the window (the Broadcasting Options) owns the pages it asks for, so
    // they take input while it is open.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return &m_window;
}

PropertyFrame *CaptureCommands::showFrame(PropertyFrame *frame) {
    if (!frame)
        return nullptr;
    frame->show();
    frame->raise();
    return frame;
}

PropertyFrame *CaptureCommands::ShowPropPage() {
    QString error;
    auto card = m_core.captureDevices().openChosenVideoDevice(&error);
    if (!card) {
        qCInfo(lcApp).noquote() << "video settings:" << error;
        return nullptr;
    }
    return showFrame(createVideoSettingsFrame(
        frameOwner(), m_core.captureDevices().chosenVideoDeviceName(),
        std::make_shared<CaptureDeviceInterfaces>(std::move(*card)), *m_core.services().dialogs));
}

PropertyFrame *CaptureCommands::ShowCrossbars() {
    QString error;
    auto card = m_core.captureDevices().openChosenVideoDevice(&error);
    if (!card) {
        qCInfo(lcApp).noquote() << "crossbar:" << error;
        return nullptr;
    }
    return showFrame(createCrossbarFrame(
        frameOwner(), m_core.captureDevices().chosenVideoDeviceName() + QStringLiteral(" Crossbar"),
        std::make_shared<CaptureDeviceInterfaces>(std::move(*card)), *m_core.services().dialogs));
}

PropertyFrame *CaptureCommands::ShowTVTuner() {
    QString error;
    auto card = m_core.captureDevices().openChosenVideoDevice(&error);
    if (!card) {
        qCInfo(lcApp).noquote() << "tv tuner:" << error;
        return nullptr;
    }
    return showFrame(createTvTunerFrame(
        frameOwner(), m_core.captureDevices().chosenVideoDeviceName() + QStringLiteral(" TV Tuner"),
        std::make_shared<CaptureDeviceInterfaces>(std::move(*card)), *m_core.services().dialogs));
}

PropertyFrame *CaptureCommands::ShowPropPageAudio() {
    const int mixer = m_core.captureDevices().audioCaptureMixer(&m_core.mixer());
    if (mixer < 0) {
        qCInfo(lcApp) << "audio settings: no sound card mixer for the audio capture device";
        return nullptr;
    }
    // While another copy runs the mixer is its: the pages show, and change nothing.
    return showFrame(createRecordingFrame(
        frameOwner(), m_core.captureDevices().chosenAudioDeviceName(), m_core.mixer().device(),
        mixer, m_core.mixer().anotherInstanceRunning()));
}

PropertyFrame *CaptureCommands::ShowPropPageDscaler() {
    PropertyFrame *frame =
        createDeinterlacerFrame(frameOwner(), QStringLiteral("DScaler Deinterlace"),
                                findGreedyhDeinterlacer(m_core.graph().pipeline()));
    if (!frame) {
        m_core.services().dialogs->showMessage(kDscalerError, DialogService::Icon::None, &m_window);
        return nullptr;
    }
    return showFrame(frame);
}

} // namespace zuv
