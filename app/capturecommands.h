#pragma once

#include <QObject>
#include <QPointer>

class QMainWindow;
class QWidget;

namespace zuv {

class LanguageTexts;
class PlayerCore;
class PropertyFrame;
class TForm15;
class TForm6;

// The main window's capture dialogs: Capture View Options and Advanced Settings, and the property
// pages of the chosen device and the DScaler deinterlacer.
class CaptureCommands : public QObject {
    Q_OBJECT
public:
    CaptureCommands(QMainWindow &window, PlayerCore &core, const LanguageTexts &texts);

    // Capture View Options, wired on first use; null before the secondary windows exist.
    TForm6 *captureViewOptions();
    TForm15 *advancedSettings();
    // Settings > "Capture View Options" and the pop-up's "Capture Options".
    void CaptureView1Click();

    // Each shows nothing when the object is missing; each returns the frame it showed.
    PropertyFrame *ShowPropPage();
    PropertyFrame *ShowCrossbars();
    PropertyFrame *ShowTVTuner();
    PropertyFrame *ShowPropPageDscaler();
    // The audio capture device's pages: the recording inputs of its sound card.
    PropertyFrame *ShowPropPageAudio();

private:
    PropertyFrame *showFrame(PropertyFrame *frame);
    QWidget *frameOwner() const;

    QMainWindow &m_window;
    PlayerCore &m_core;
    const LanguageTexts &m_texts;
    QPointer<TForm6> m_form6;
};

} // namespace zuv
