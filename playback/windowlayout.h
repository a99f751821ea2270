#pragma once

#include <QIcon>
#include <QRect>

#include <array>

class QAction;
class QCheckBox;
class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class QSlider;
class QStatusBar;
class QToolButton;
class QWidget;

namespace zuv {

// The controls whose places and visibility the window's shapes change.
struct LayoutWidgets {
    std::array<QToolButton *, 16> buttonRow{}; // left to right, as the row is laid out
    QToolButton *SpeedButton10 = nullptr;      // "F"
    QToolButton *SpeedButton16 = nullptr;      // "T", on the row of "F"
    QSlider *SoundLevel = nullptr;
    QSlider *SoundLevel2 = nullptr;
    QSlider *TrackBar1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label3 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QCheckBox *CheckBox2 = nullptr;
    QCheckBox *CheckBox3 = nullptr;
    QWidget *Panel1 = nullptr;
    QWidget *Panel2 = nullptr;
    QWidget *Panel3 = nullptr;
    QWidget *Panel4 = nullptr;
    QWidget *Panel5 = nullptr;
    QWidget *Splitter1 = nullptr;
    QWidget *Splitter2 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *statusPanel0 = nullptr;
    QMenuBar *MainMenu1 = nullptr;
    std::array<QMenu *, 6> mainMenus{}; // Sources, Settings, Options, View, Tools, Help
    QAction *ChannelSetup1 = nullptr;
    std::array<QAction *, 3> smallWindowItems{}; // restore, Hide Window, Hide Border
    // What the TV layout changes besides the above.
    QListWidget *ListBox2 = nullptr; // channels
    QSlider *TrackBar2 = nullptr;    // FM tuning
    QSlider *DSTrackBar1 = nullptr;  // position
    QWidget *Image1 = nullptr;       // logo
    QToolButton *SpeedButton1 = nullptr;
    QIcon playGlyph;   // the play button's own
    QIcon tvPlayGlyph; // the play button's in the TV layout
};

// The measured widths of the row's texts in the language and font in use.
struct RowTextWidths {
    int volumeLabel = 0;
    int zoomLabel = 0;
    int checkBoxes = 0; // the widest of "Repeat", "Mute" and "Auto SD"
};

// Where the button row's controls go for a window of this width.
struct ButtonRowLayout {
    std::array<int, 16> lefts{}; // LayoutWidgets::buttonRow order
    int slidersLeft = 0;         // both volume sliders and the zoom slider
    int volumeLabelLeft = 0;
    int zoomLabelLeft = 0;
    int checkBoxesLeft = 0;
    int volumeSliderWidth = 92;
    int zoomSliderWidth = 83;
    // The narrowest window that shows the whole row.
    int minimumWidth = 0;
};
// The designed places while the texts fit them. A label wider than its room moves left over its
// slider, which gets shorter down to a usable length; beyond that the check boxes move right.
// A row that then no longer fits the window at its designed place is centred instead.
ButtonRowLayout buttonRowLayout(int windowWidth, bool compact, const RowTextWidths &texts = {});

// The widths of the texts as the row's controls are now sized.
RowTextWidths rowTextWidths(const LayoutWidgets &widgets);

// Width the window loses entering compact mode (and gains leaving it): the playlist panel,
// plus the channel panel in the card modes.
int compactWidthChange(bool cardMode);

// The main window's shapes: button row, compact mode, small window. Works on the widgets only;
// the window decides when.
class WindowLayout {
public:
    WindowLayout(const LayoutWidgets &widgets, QWidget &window) : m_ui(widgets), m_window(window) {}

    void FormResize(bool compact);
    // The widths change through resize, which lays the row out again.
    void compactOn(bool cardMode);
    void compactOff(bool cardMode);

    // SmallBounds: width, height as stored (26 more than the window's), top, left.
    struct SmallBounds {
        int width = 384, storedHeight = 288, top = 0, left = 0;
    };
    void smallWindowOn(const SmallBounds &small);
    // Returns the small window's bounds for the next time.
    SmallBounds smallWindowOff(bool compact, bool cardMode);
    bool smallWindowActive() const { return m_small; }

    // The TV layout (Canale true) shows the channel panel and widens the window for it; the file
    // layout (false) takes both back. videoWindow is the renderer's window, shown in place of the
    // logo.
    struct TvLayoutContext {
        bool compact = false;
        bool smallWindow = false;
        QWidget *videoWindow = nullptr;
    };
    void Canale(bool tv, const TvLayoutContext &context);
    // The window carries the channel panel's extra width.
    bool tvWidened() const { return m_tvWidened; }

    static constexpr int kChannelPanelWidth = 145;

private:
    void settleMinimumSize();

    LayoutWidgets m_ui;
    QWidget &m_window;
    bool m_small = false;
    bool m_tvWidened = false;
    QRect m_normalBounds;
};

} // namespace zuv
