#pragma once

#include <QDialog>
#include <QStringList>

namespace zuv {

// Every window besides the main one exists for the whole run and is only shown and hidden.
// Each class is the shell its own feature fills in.

// Image settings pop-up: brightness, contrast, hue, saturation over the video.
class TColorControlForm : public QDialog {
    Q_OBJECT
public:
    explicit TColorControlForm(QWidget *parent = nullptr);
};

// Keyboard shortcuts list.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);
};

// About box.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);
};

// Audio Setup: mixer, destination, line, volume and mute.
class TForm14 : public QDialog {
    Q_OBJECT
public:
    explicit TForm14(QWidget *parent = nullptr);
};

// Open From URL.
class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget *parent = nullptr);
};

// Capture View Options.
class TForm6 : public QDialog {
    Q_OBJECT
public:
    explicit TForm6(QWidget *parent = nullptr);
};

// Broadcasting Options and presets.
class TForm8 : public QDialog {
    Q_OBJECT
public:
    explicit TForm8(QWidget *parent = nullptr);
};

// Channel Setup.
class TForm9 : public QDialog {
    Q_OBJECT
public:
    explicit TForm9(QWidget *parent = nullptr);
};

// Auto Resume question.
class TForm10 : public QDialog {
    Q_OBJECT
public:
    explicit TForm10(QWidget *parent = nullptr);
};

// File Properties and movie information.
class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(QWidget *parent = nullptr);
};

// Autorun.inf maker.
class TForm7 : public QDialog {
    Q_OBJECT
public:
    explicit TForm7(QWidget *parent = nullptr);
};

// New version released.
class TForm11 : public QDialog {
    Q_OBJECT
public:
    explicit TForm11(QWidget *parent = nullptr);
};

// FM station editor; also hosts the hidden web page fetcher.
class TForm12 : public QDialog {
    Q_OBJECT
public:
    explicit TForm12(QWidget *parent = nullptr);
};

// Advanced capture settings.
class TForm15 : public QDialog {
    Q_OBJECT
public:
    explicit TForm15(QWidget *parent = nullptr);
};

// Playlist Editor.
class TForm16 : public QDialog {
    Q_OBJECT
public:
    explicit TForm16(QWidget *parent = nullptr);
};

// Scheduler.
class TForm17 : public QDialog {
    Q_OBJECT
public:
    explicit TForm17(QWidget *parent = nullptr);
};

// Timeline: a floating position bar with transport buttons.
class TForm18 : public QDialog {
    Q_OBJECT
public:
    explicit TForm18(QWidget *parent = nullptr);
};

// Movie title selection among several matches.
class TForm20 : public QDialog {
    Q_OBJECT
public:
    explicit TForm20(QWidget *parent = nullptr);
};

// Bass and treble levels.
class TForm19 : public QDialog {
    Q_OBJECT
public:
    explicit TForm19(QWidget *parent = nullptr);
};

// Control Panel.
class TForm13 : public QDialog {
    Q_OBJECT
public:
    explicit TForm13(QWidget *parent = nullptr);
};

// Broadcast preset name.
class TForm21 : public QDialog {
    Q_OBJECT
public:
    explicit TForm21(QWidget *parent = nullptr);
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
