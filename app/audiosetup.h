#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;

namespace zuv {

class SoundMixer;

// Audio Setup: the mixer, destination and line that carry TV and FM, that line's volume and
// mute, and the bass/treble options. It shows the mixer unit's state and changes it.
class TForm14 : public QDialog {
    Q_OBJECT
public:
    explicit TForm14(QWidget *parent = nullptr);
    void attach(SoundMixer &mixer);

    QComboBox *ComboBox3 = nullptr; // mixer
    QComboBox *ComboBox1 = nullptr; // destination
    QComboBox *ComboBox2 = nullptr; // line
    QLabel *VolumeLabel = nullptr;  // "Volume:"
    QSlider *TrackBar = nullptr;
    QLabel *NoVolume = nullptr;  // "Cannot set volume"
    QLabel *MuteLabel = nullptr; // "Mute/Select:"
    QCheckBox *CheckBox = nullptr;
    QLabel *NoMute = nullptr;       // "Cannot set mute/select"
    QCheckBox *CheckBox1 = nullptr; // "Enable Treble and Bass Settings"
    QPushButton *StoreTvButton = nullptr;
    QPushButton *StoreDefaultButton = nullptr;
    QPushButton *Button2 = nullptr; // "Set As Default"
    QPushButton *Button1 = nullptr; // "Close"

private:
    void fillLists();
    void showLine();

    SoundMixer *m_mixer = nullptr;
    bool m_filling = false;
};

// "How to set bass/treble": the bass and treble controls of a mixer, one value at a time; OK
// records the first two as the set Audio Setup asked for.
class TForm19 : public QDialog {
    Q_OBJECT
public:
    explicit TForm19(QWidget *parent = nullptr);
    void attach(SoundMixer &mixer);

    QComboBox *ComboBox1 = nullptr; // mixer
    QListWidget *ListBox1 = nullptr;
    QSlider *TrackBar1 = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillList();
    void showItem();

    SoundMixer *m_mixer = nullptr;
    bool m_filling = false;
};

} // namespace zuv
