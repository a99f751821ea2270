#pragma once

#include <QRect>

#include <array>

class QWidget;

namespace zuv {

struct MainWindowUi;

// Where the button row's controls go for a window of this width.
struct ButtonRowLayout {
    std::array<int, 16> lefts{}; // MainWindowUi::buttonRow order
    int slidersLeft = 0;         // both volume sliders and the zoom slider
    int volumeLabelLeft = 0;
    int zoomLabelLeft = 0;
    int checkBoxesLeft = 0;
};
ButtonRowLayout buttonRowLayout(int windowWidth, bool compact);

// Width the window loses entering compact mode (and gains leaving it): the playlist panel,
// plus the channel panel in the card modes.
int compactWidthChange(bool cardMode);

// The main window's shapes: button row, compact mode, small window. Works on the widgets only;
// the window decides when.
class WindowLayout {
public:
    WindowLayout(MainWindowUi &ui, QWidget &window) : m_ui(ui), m_window(window) {}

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

private:
    MainWindowUi &m_ui;
    QWidget &m_window;
    bool m_small = false;
    QRect m_normalBounds;
};

} // namespace zuv
