#pragma once

#include "app/advancedsettings.h"
#include "app/audiosetup.h"
#include "app/broadcastoptions.h"
#include "app/captureviewoptions.h"
#include "app/channelsetup.h"
#include "app/controlpanel.h"
#include "app/fmstation.h"
#include "app/schedulerdialog.h"
#include "app/shortcutswindow.h"
#include "app/urldialog.h"
#include "playback/autoresumedialog.h"
#include "playback/playlisteditor.h"
#include "playback/timelinewindow.h"
#include "tools/aboutbox.h"
#include "tools/autorunmaker.h"
#include "tools/fileproperties.h"
#include "tools/movietitledialog.h"
#include "tools/newversiondialog.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

class QCheckBox;
class QPushButton;
class QSlider;

namespace zuv {

class LanguageTexts;
class VideoRenderer;

// Every window besides the main one exists for the whole run and is only shown and hidden.
// Each class is the shell its own feature fills in.

// Image settings pop-up: brightness, contrast, hue, saturation over the video.
class TColorControlForm : public QDialog {
    Q_OBJECT
public:
    explicit TColorControlForm(QWidget *parent = nullptr);

    // The renderer whose picture the sliders control; centred over `over` when shown, with its
    // captions from texts.
    void attach(VideoRenderer *renderer, QWidget *over, const LanguageTexts *texts);
    void Slidere();
    void GetValues();
    void SpeedButton1Click();

    QSlider *TrackBar1 = nullptr; // brightness
    QSlider *TrackBar2 = nullptr; // contrast
    QSlider *TrackBar3 = nullptr; // hue
    QSlider *TrackBar4 = nullptr; // saturation
    QCheckBox *CheckBox1 = nullptr;
    QPushButton *SpeedButton1 = nullptr;

signals:
    // A brightness the user chose with the slider; later files start with it.
    void brightnessChosen(int brightness);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildControls();
    void applySliders();

    QPointer<VideoRenderer> m_renderer;
    QPointer<QWidget> m_over;
    const LanguageTexts *m_texts = nullptr;
    bool m_filling = false;
};

struct SecondaryWindows {
    TColorControlForm *ColorControlForm = nullptr;
    TForm2 *Form2 = nullptr;
    TAboutBox *AboutBox = nullptr;
    TForm14 *Form14 = nullptr;
    TForm4 *Form4 = nullptr;
    TForm6 *Form6 = nullptr;
    TForm8 *Form8 = nullptr;
    TForm9 *Form9 = nullptr;
    TForm10 *Form10 = nullptr;
    TForm5 *Form5 = nullptr;
    TForm7 *Form7 = nullptr;
    TForm11 *Form11 = nullptr;
    TForm12 *Form12 = nullptr;
    TForm15 *Form15 = nullptr;
    TForm16 *Form16 = nullptr;
    TForm17 *Form17 = nullptr;
    TForm18 *Form18 = nullptr;
    TForm20 *Form20 = nullptr;
    TForm19 *Form19 = nullptr;
    TForm13 *Form13 = nullptr;
    TForm21 *Form21 = nullptr;

    // Class names in the order the windows were created.
    QStringList creationOrder;

    // Creates every window, hidden and owned by the main window, in the fixed order in which
    // later windows may read what earlier ones set up.
    static SecondaryWindows create(QWidget *mainWindow);
};

} // namespace zuv
