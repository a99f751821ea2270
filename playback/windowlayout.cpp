#include "playback/windowlayout.h"

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QStatusBar>
#include <QToolButton>
#include <QWidget>

namespace zuv {

namespace {
// Gaps between a button's left edge and the next one's, from "F" to image settings.
constexpr std::array<int, 15> kButtonSteps{24, 24, 24, 32, 24, 24, 32, 24,
                                           24, 24, 24, 32, 24, 24, 32};
constexpr int kPanelHeight = 65;
constexpr int kCompactPanelHeight = 41;
constexpr int kButtonTop = 24;
constexpr int kCompactButtonTop = 8;
// Height the stored small window differs by from the window itself.
constexpr int kSmallHeightCorrection = 26;
} // namespace

ButtonRowLayout buttonRowLayout(int windowWidth, bool compact, const RowTextWidths &texts) {
    constexpr int kDesignedWidth = 634;
    constexpr int kCompactDesignedWidth = 434;
    constexpr int kLabelGap = 4;
    constexpr int kSliderGap = 2;
    constexpr int kShortestSlider = 60;
    // Room kept on both sides of a row that its texts made wider than designed.
    constexpr int kMargin = 4;

    // Everything relative to the first button first.
    ButtonRowLayout layout;
    for (std::size_t i = 1; i < layout.lefts.size(); ++i)
        layout.lefts[i] = layout.lefts[i - 1] + kButtonSteps[i - 1];
    layout.slidersLeft = layout.lefts.back() + 24;
    layout.volumeLabelLeft = layout.slidersLeft + 96;
    layout.zoomLabelLeft = layout.slidersLeft + 85;
    layout.checkBoxesLeft = layout.volumeLabelLeft + 56;
    const auto fit = [&](int &labelLeft, int labelWidth) {
        labelLeft = std::min(labelLeft, layout.checkBoxesLeft - kLabelGap - labelWidth);
        const int shortest = layout.slidersLeft + kShortestSlider + kSliderGap;
        if (labelLeft < shortest) {
            layout.checkBoxesLeft += shortest - labelLeft;
            labelLeft = shortest;
        }
    };
    fit(layout.volumeLabelLeft, texts.volumeLabel);
    fit(layout.zoomLabelLeft, texts.zoomLabel);
    layout.volumeSliderWidth = std::min(layout.volumeSliderWidth,
                                        layout.volumeLabelLeft - kSliderGap - layout.slidersLeft);
    layout.zoomSliderWidth =
        std::min(layout.zoomSliderWidth, layout.zoomLabelLeft - kSliderGap - layout.slidersLeft);

    const int designed = compact ? kCompactDesignedWidth : kDesignedWidth;
    const int content =
        compact ? designed : std::max(designed, layout.checkBoxesLeft + texts.checkBoxes);
    layout.minimumWidth = content > designed ? content + 2 * kMargin : designed;
    int first = (windowWidth - designed) / 2;
    if (first + content > windowWidth)
        first = (windowWidth - content) / 2;
    for (int &left : layout.lefts)
        left += first;
    for (int *x : {&layout.slidersLeft, &layout.volumeLabelLeft, &layout.zoomLabelLeft,
                   &layout.checkBoxesLeft})
        *x += first;
    return layout;
}

RowTextWidths rowTextWidths(const LayoutWidgets &widgets) {
    return {widgets.Label3->width(), widgets.Label1->width(),
            std::max({widgets.CheckBox1->width(), widgets.CheckBox2->width(),
                      widgets.CheckBox3->width()})};
}

// Entering and leaving both take the amount from here, so they cancel out as long as cardMode is
// the same for both.
int compactWidthChange(bool cardMode) {
    return cardMode ? 260 : 130;
}

void WindowLayout::FormResize(bool compact) {
    // A maximum, not a fixed width: a fixed one would hold the window at its width.
    m_ui.statusPanel0->setMinimumWidth(0);
    m_ui.statusPanel0->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_ui.statusPanel0->setMaximumWidth(std::max(0, m_window.width() - 150));
    const ButtonRowLayout row = buttonRowLayout(m_window.width(), compact, rowTextWidths(m_ui));
    // The window cannot be made so narrow that the row is cut.
    m_ui.Panel1->setMinimumWidth(row.minimumWidth);
    for (std::size_t i = 0; i < row.lefts.size(); ++i)
        m_ui.buttonRow[i]->move(row.lefts[i], m_ui.buttonRow[i]->y());
    m_ui.SpeedButton16->move(m_ui.SpeedButton16->x(), m_ui.SpeedButton10->y());
    if (!compact) {
        for (QSlider *slider : {m_ui.SoundLevel, m_ui.SoundLevel2})
            slider->setGeometry(row.slidersLeft, slider->y(), row.volumeSliderWidth,
                                slider->height());
        m_ui.TrackBar1->setGeometry(row.slidersLeft, m_ui.TrackBar1->y(), row.zoomSliderWidth,
                                    m_ui.TrackBar1->height());
        m_ui.Label3->move(row.volumeLabelLeft, m_ui.Label3->y());
        m_ui.Label1->move(row.zoomLabelLeft, m_ui.Label1->y());
        for (QCheckBox *box : {m_ui.CheckBox1, m_ui.CheckBox3, m_ui.CheckBox2})
            box->move(row.checkBoxesLeft, box->y());
    }
    m_ui.Panel1->update();
}

void WindowLayout::compactOn(bool cardMode) {
    for (QToolButton *button : m_ui.buttonRow)
        button->move(button->x(), kCompactButtonTop);
    m_ui.Panel1->setFixedHeight(kCompactPanelHeight);
    for (QWidget *w : std::initializer_list<QWidget *>{
             m_ui.SoundLevel, m_ui.SoundLevel2, m_ui.CheckBox3, m_ui.TrackBar1, m_ui.Label3,
             m_ui.Label1, m_ui.CheckBox1, m_ui.CheckBox2, m_ui.Splitter1, m_ui.Panel4})
        w->hide();
    if (cardMode) {
        m_ui.Panel5->hide();
        m_ui.Splitter2->hide();
    }
    // The shorter row's narrowest width, before the window narrows to it.
    m_ui.Panel1->setMinimumWidth(buttonRowLayout(0, true).minimumWidth);
    settleMinimumSize();
    const int change = compactWidthChange(cardMode);
    const QRect bounds = m_window.geometry();
    m_window.setGeometry(bounds.adjusted(change / 2, 0, change / 2 - change, 0));
}

void WindowLayout::settleMinimumSize() {
    // The window's narrowest size follows its shown panels only at the next layout pass; a
    // geometry set before that would still be held to the old one. Inner layout first.
    for (QWidget *widget : {m_ui.Panel1->parentWidget(), &m_window}) {
        if (QLayout *layout = widget->layout()) {
            layout->invalidate();
            layout->activate();
        }
    }
}

void WindowLayout::compactOff(bool cardMode) {
    m_ui.Panel1->setFixedHeight(kPanelHeight);
    for (QToolButton *button : m_ui.buttonRow)
        button->move(button->x(), kButtonTop);
    // The two volume sliders and these two check boxes share places, so cardMode picks one of each
    // pair.
    m_ui.SoundLevel->setVisible(!cardMode);
    m_ui.CheckBox1->setVisible(!cardMode);
    m_ui.SoundLevel2->setVisible(cardMode);
    m_ui.CheckBox3->setVisible(cardMode);
    for (QWidget *w : std::initializer_list<QWidget *>{m_ui.TrackBar1, m_ui.Label3, m_ui.Label1,
                                                       m_ui.CheckBox2, m_ui.Panel4, m_ui.Splitter1})
        w->show();
    if (cardMode) {
        m_ui.Panel5->show();
        m_ui.Splitter2->show();
    }
    const int change = compactWidthChange(cardMode);
    const QRect bounds = m_window.geometry();
    m_window.setGeometry(bounds.adjusted(-change / 2, 0, change - change / 2, 0));
}

void WindowLayout::smallWindowOn(const SmallBounds &small) {
    m_normalBounds = m_window.geometry();
    for (QMenu *menu : m_ui.mainMenus)
        menu->menuAction()->setVisible(false);
    m_ui.MainMenu1->hide();
    for (QWidget *w : {m_ui.Panel1, m_ui.Panel2, m_ui.Panel3, m_ui.Panel4, m_ui.Panel5,
                       m_ui.Splitter1, m_ui.Splitter2, static_cast<QWidget *>(m_ui.StatusBar1)})
        w->hide();
    settleMinimumSize();
    m_window.setGeometry(small.left, small.top, small.width,
                         std::max(1, small.storedHeight - kSmallHeightCorrection));
    for (QAction *item : m_ui.smallWindowItems)
        item->setVisible(true);
    m_small = true;
}

WindowLayout::SmallBounds WindowLayout::smallWindowOff(bool compact, bool cardMode) {
    const QRect bounds = m_window.geometry();
    // SmallBounds lists top before left, hence y before x. The 26 taken off on entry goes back on:
    // 288 stored makes a window 262 high, which is stored as 288 again.
    const SmallBounds small{bounds.width(), bounds.height() + kSmallHeightCorrection, bounds.y(),
                            bounds.x()};
    for (QMenu *menu : m_ui.mainMenus)
        menu->menuAction()->setVisible(true);
    m_ui.MainMenu1->show();
    m_ui.ChannelSetup1->setVisible(true);
    m_ui.Panel3->show();
    m_ui.Panel1->show();
    // In compact mode these stay hidden; compactOff() brings them back.
    if (!compact) {
        m_ui.Panel4->show();
        m_ui.Splitter1->show();
    }
    if (cardMode && !compact) {
        m_ui.Panel5->show();
        m_ui.Splitter2->show();
    }
    m_ui.StatusBar1->show();
    // The whole old rectangle comes back, so entering and leaving never shrinks the window.
    if (m_normalBounds.isValid())
        m_window.setGeometry(m_normalBounds);
    for (QAction *item : m_ui.smallWindowItems)
        item->setVisible(false);
    m_small = false;
    return small;
}

void WindowLayout::Canale(bool tv, const TvLayoutContext &context) {
    m_ui.TrackBar2->hide();
    // The logo gives way to the renderer's window in both layouts; without a renderer window the
    // logo just goes.
    if (m_ui.Image1->isVisible()) {
        m_ui.Image1->hide();
        if (context.videoWindow)
            context.videoWindow->show();
    }
    // The extra width goes with the window's own record of having it, not with the source mode:
    // a TV start that fails leaves the layout while the mode still reads "tv", and the next
    // start must widen again rather than shrink the window by the panel each time.
    const QRect bounds = m_window.geometry();
    const int half = kChannelPanelWidth / 2 + 1; // 73 of 145
    if (tv) {
        if (!context.compact && !m_tvWidened) {
            // Moves the left edge 73 out and the right edge 72, so x 200 and width 700 become x
            // 127 and width 845. Leaving TV applies the same amounts reversed.
            m_window.setGeometry(bounds.adjusted(-half, 0, kChannelPanelWidth - half, 0));
            m_tvWidened = true;
        }
        // The small window shows no panels, so the channel panel waits there for smallWindowOff().
        const bool panel = !context.compact && !context.smallWindow;
        m_ui.Panel5->setVisible(panel);
        m_ui.Splitter2->setVisible(panel);
        m_ui.Panel2->hide();
        m_ui.SpeedButton1->setIcon(m_ui.tvPlayGlyph);
    } else {
        m_ui.Panel5->hide();
        m_ui.Splitter2->hide();
        if (!context.compact && m_tvWidened) {
            m_window.setGeometry(bounds.adjusted(half, 0, half - kChannelPanelWidth, 0));
            m_tvWidened = false;
        }
        // The on-screen panel is not shown empty here: it shows with its next text.
        // Play shows play again once TV is left.
        m_ui.SpeedButton1->setIcon(m_ui.playGlyph);
    }
    // Position and these two check boxes are out of use while TV is on.
    for (QWidget *w :
         std::initializer_list<QWidget *>{m_ui.DSTrackBar1, m_ui.CheckBox1, m_ui.CheckBox2})
        w->setEnabled(!tv);
}

} // namespace zuv
