#include "platform/videorenderer.h"
#include "playback/windowlayout.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QSlider>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zuv;

// The expected lefts fit half of what the width exceeds 634 by, or 434 in compact mode, with the
// fraction dropped: 800 gives 166 / 2 = 83, compact 366 / 2 = 183, and 647 gives 13 / 2 = 6.
TEST(ButtonRow, FirstButtonAndFollowersForEachWidth) {
    struct Case {
        int width;
        bool compact;
        int first;
    };
    for (const Case c : {Case{800, false, 83}, Case{800, true, 183}, Case{647, false, 6},
                         Case{635, false, 0}, Case{435, true, 0}, Case{1024, false, 195}}) {
        const ButtonRowLayout row = buttonRowLayout(c.width, c.compact);
        EXPECT_EQ(row.lefts[0], c.first) << c.width << " compact " << c.compact;
        // The row spans 392 pixels from the first button to the image-settings button.
        EXPECT_EQ(row.lefts[15] - row.lefts[0], 392);
        EXPECT_EQ(row.lefts[4] - row.lefts[3], 32); // open to play
        // Everything right of the buttons hangs on the last one, so the whole row shifts together.
        // At width 800 the last button is at 83 + 392 = 475, the sliders at 499 and the check
        // boxes at 651.
        EXPECT_EQ(row.slidersLeft, row.lefts[15] + 24);
        EXPECT_EQ(row.checkBoxesLeft, row.slidersLeft + 96 + 56);
    }
}

// Texts wider than their designed room: labels move over their sliders down to a usable slider,
// then the check boxes move right; the window's narrowest width holds the whole row, and a
// window too narrow for the designed place centres it.
TEST(ButtonRow, MeasuredTextsMoveTheirNeighboursAndWidenTheRow) {
    struct Case {
        RowTextWidths texts;
        int minimumWidth;
        int firstAtMinimum; // still the designed place, or centred
    };
    for (const Case &c :
         {Case{{41, 71, 70}, 646, 6}, Case{{59, 83, 94}, 670, 4}, Case{{90, 130, 130}, 750, 4}}) {
        SCOPED_TRACE(c.minimumWidth);
        const ButtonRowLayout wide = buttonRowLayout(1024, false, c.texts);
        EXPECT_EQ(wide.lefts[0], 195); // the designed place while the row fits
        EXPECT_EQ(wide.minimumWidth, c.minimumWidth);
        const ButtonRowLayout row = buttonRowLayout(c.minimumWidth, false, c.texts);
        EXPECT_EQ(row.lefts[0], c.firstAtMinimum);
        EXPECT_GE(row.volumeSliderWidth, 60);
        EXPECT_GE(row.zoomSliderWidth, 60);
        EXPECT_LE(row.slidersLeft + row.volumeSliderWidth, row.volumeLabelLeft);
        EXPECT_LE(row.slidersLeft + row.zoomSliderWidth, row.zoomLabelLeft);
        EXPECT_LE(row.volumeLabelLeft + c.texts.volumeLabel, row.checkBoxesLeft);
        EXPECT_LE(row.zoomLabelLeft + c.texts.zoomLabel, row.checkBoxesLeft);
        EXPECT_LE(row.checkBoxesLeft + c.texts.checkBoxes, c.minimumWidth);
    }
    // The compact row has no texts.
    EXPECT_EQ(buttonRowLayout(800, true, {200, 200, 200}).lefts[0], 183);
}

TEST(ButtonRow, CompactModeWidthChangeCoversTheChannelPanelInCardModes) {
    EXPECT_EQ(compactWidthChange(false), 130);
    EXPECT_EQ(compactWidthChange(true), 260);
}

// A crop gives the source pixels cut from the left, right, top and bottom. Zoom is the percentage
// taken away: at 50, 160 of 320 columns remain and 80 go on each side. At 99, 1% of 320x240 leaves
// 3x2 pixels; the 317 spare columns split into 158 and 159, the odd one going to the right. In
// crop mode a 640x240 window shows 320 * 240 / 640 = 120 rows, so 60 go at the top and 60 at the
// bottom. A source without a size gives no crop, whatever the zoom.
TEST(VideoGeometry, ZoomAndCropKeepTheCentre) {
    struct Case {
        QSize source, window;
        AspectRatioMode mode;
        int zoom;
        CropRect expected;
    };
    const QSize pal(320, 240);
    for (const Case &c : {
             Case{pal, {640, 480}, AspectRatioMode::LetterBox, 0, {}},
             Case{pal, {640, 480}, AspectRatioMode::Stretched, 50, {80, 80, 60, 60}},
             // A wide window in crop mode trims top and bottom to its shape.
             Case{pal, {640, 240}, AspectRatioMode::Crop, 0, {0, 0, 60, 60}},
             // A tall one trims the sides.
             Case{pal, {240, 240}, AspectRatioMode::Crop, 0, {40, 40, 0, 0}},
             Case{pal, {640, 480}, AspectRatioMode::LetterBox, 99, {158, 159, 119, 119}},
             Case{{}, {640, 480}, AspectRatioMode::Crop, 50, {}},
         }) {
        const CropRect crop = sourceCrop(c.source, c.window, c.mode, c.zoom);
        EXPECT_EQ(crop, c.expected)
            << "zoom " << c.zoom << " window " << c.window.width() << "x" << c.window.height()
            << " got " << crop.left << "," << crop.right << "," << crop.top << "," << crop.bottom;
    }
}

// Goes from window to source: take off the bars, scale to the visible part, then add the crop's
// left and top. Fractions are dropped, so window x 639 at double size is 319 and not 320. A point
// on a bar, outside the window, or over a source without a size has no result, and callers must
// handle that.
TEST(VideoGeometry, WindowPointsMapOntoTheSourcePicture) {
    struct Case {
        QPoint at;
        QSize source;
        double pixelAspect;
        QSize window;
        AspectRatioMode mode;
        int zoom;
        std::optional<QPoint> expected;
    };
    const QSize small(320, 240);
    for (const Case &c : {
             Case{{0, 0}, small, 1.0, {640, 480}, AspectRatioMode::LetterBox, 0, QPoint(0, 0)},
             Case{{639, 479},
                  small,
                  1.0,
                  {640, 480},
                  AspectRatioMode::LetterBox,
                  0,
                  QPoint(319, 239)},
             // A wide window: bars of 160 on either side.
             Case{{100, 240}, small, 1.0, {960, 480}, AspectRatioMode::LetterBox, 0, std::nullopt},
             Case{
                 {160, 240}, small, 1.0, {960, 480}, AspectRatioMode::LetterBox, 0, QPoint(0, 120)},
             Case{{100, 240},
                  small,
                  1.0,
                  {960, 480},
                  AspectRatioMode::Stretched,
                  0,
                  QPoint(33, 120)},
             // PAL's 720x576 with 16:15 pixels is 4:3 on screen: no bars in a 768x576 window.
             Case{{0, 288},
                  {720, 576},
                  16.0 / 15,
                  {768, 576},
                  AspectRatioMode::LetterBox,
                  0,
                  QPoint(0, 288)},
             // Zoom 50 shows the centre half: the window's centre is the picture's centre.
             Case{{320, 240},
                  small,
                  1.0,
                  {640, 480},
                  AspectRatioMode::LetterBox,
                  50,
                  QPoint(160, 120)},
             Case{{0, 0}, small, 1.0, {640, 480}, AspectRatioMode::Stretched, 50, QPoint(80, 60)},
             Case{{700, 10}, small, 1.0, {640, 480}, AspectRatioMode::Stretched, 0, std::nullopt},
             Case{{10, 10}, {}, 1.0, {640, 480}, AspectRatioMode::Stretched, 0, std::nullopt},
         }) {
        EXPECT_EQ(sourcePointAt(c.at, c.source, c.pixelAspect, c.window, c.mode, c.zoom),
                  c.expected)
            << c.at.x() << "," << c.at.y() << " in " << c.window.width() << "x" << c.window.height()
            << " zoom " << c.zoom;
    }
}

// Brightness is neutral at 750, not in the middle of 0 to 10000, so the three points 0, 750 and
// 10000 giving -1, 0 and 1 cannot lie on one straight line; each side of 750 has its own slope.
// Contrast and saturation divide by 10000, and hue by 180. With the colour flag off, saturation is
// 0 whatever its own setting, here 15000.
TEST(VideoGeometry, ColourControlsMapOntoTheBalanceRanges) {
    struct Case {
        ColorControl control;
        BalanceValues expected;
    };
    for (const Case &c : {
             Case{{750, 10000, 0, 10000, true}, {0, 1, 0, 1}},
             Case{{0, 0, -180, 0, true}, {-1, 0, -1, 0}},
             Case{{10000, 20000, 180, 20000, true}, {1, 2, 1, 2}},
             Case{{750, 10000, 0, 15000, false}, {0, 1, 0, 0}}, // colour off: grey
         }) {
        const BalanceValues v = balanceFor(c.control);
        EXPECT_DOUBLE_EQ(v.brightness, c.expected.brightness);
        EXPECT_DOUBLE_EQ(v.contrast, c.expected.contrast);
        EXPECT_DOUBLE_EQ(v.hue, c.expected.hue);
        EXPECT_DOUBLE_EQ(v.saturation, c.expected.saturation);
    }
}

namespace {

// The window parts that the TV layout switch touches, in a plain window.
struct TvLayoutWindow {
    // Builds the state of the file layout: channel panel, splitter and video hidden, the rest left
    // alone. The widget pointers and glyphs are filled in before the WindowLayout is made from
    // them.
    TvLayoutWindow() {
        window.setGeometry(200, 100, 800, 600);
        for (QWidget *w : std::initializer_list<QWidget *>{
                 &panel5, &splitter2, &listBox2, &trackBar2, &positionBar, &image1, &video, &panel2,
                 &play, &repeat, &autoSd})
            w->setParent(&window);
        listBox2.addItems({QStringLiteral("One"), QStringLiteral("Two")});
        panel5.hide();
        splitter2.hide();
        video.hide();
        // The two icons differ so that their cache keys do; the tests recognise the button's glyph
        // by that key. Refilling the pixmap does not alter the first icon, because Qt's shared
        // pixmap data is detached on writing.
        QPixmap pixel(1, 1);
        pixel.fill(Qt::red);
        widgets.tvPlayGlyph = QIcon(pixel);
        pixel.fill(Qt::green);
        widgets.playGlyph = QIcon(pixel);
        widgets.Panel5 = &panel5;
        widgets.Splitter2 = &splitter2;
        widgets.ListBox2 = &listBox2;
        widgets.TrackBar2 = &trackBar2;
        widgets.DSTrackBar1 = &positionBar;
        widgets.Image1 = &image1;
        widgets.Panel2 = &panel2;
        widgets.SpeedButton1 = &play;
        widgets.CheckBox1 = &repeat;
        widgets.CheckBox2 = &autoSd;
        layout = std::make_unique<WindowLayout>(widgets, window);
        // Children hidden explicitly stay hidden when their parent is shown, which is why the
        // hide() calls can come first.
        window.show();
    }
    void canale(bool tv, bool compact = false, bool small = false) {
        layout->Canale(tv, {compact, small, &video});
    }

    // The order of these members matters. Destruction runs backwards, so the layout goes first,
    // then the child widgets, which detach from their parent, and the window last. Declared after
    // its children, the window would be destroyed first and would try to delete widgets that are
    // members and not heap objects.
    QWidget window;
    QWidget panel5, splitter2, image1, video;
    QListWidget listBox2;
    QSlider trackBar2, positionBar;
    QLabel panel2;
    QToolButton play;
    QCheckBox repeat, autoSd;
    LayoutWidgets widgets;
    std::unique_ptr<WindowLayout> layout;
};

} // namespace

// The extra 145 pixels are odd, so they split into 73 on the left and 72 on the right: the window
// goes from x 200 and width 800 to x 127 and width 945.
TEST(TvLayout, EnteringShowsTheChannelPanelAndLeavingTakesItBack) {
    TvLayoutWindow w;
    const QRect file = w.window.geometry();
    w.canale(true);
    EXPECT_EQ(w.window.geometry(), file.adjusted(-73, 0, 72, 0)); // 145 wider, 73 to the left
    EXPECT_FALSE(w.panel5.isHidden());
    EXPECT_FALSE(w.splitter2.isHidden());
    // The channel list shows the channel unit's list, which the TV start empties; the layout
    // leaves the widget to it, so a restored small window keeps its channels.
    EXPECT_EQ(w.listBox2.count(), 2);
    EXPECT_TRUE(w.trackBar2.isHidden());
    EXPECT_TRUE(w.image1.isHidden());
    EXPECT_FALSE(w.video.isHidden());
    EXPECT_TRUE(w.panel2.isHidden());
    // The casts give the list one element type; the three pointers have different classes and
    // would not deduce one.
    for (QWidget *control : {static_cast<QWidget *>(&w.positionBar),
                             static_cast<QWidget *>(&w.repeat), static_cast<QWidget *>(&w.autoSd)})
        EXPECT_FALSE(control->isEnabled());
    EXPECT_EQ(w.play.icon().cacheKey(), w.widgets.tvPlayGlyph.cacheKey());

    // Entering again (FM to TV) does not widen a second time.
    w.canale(true);
    EXPECT_EQ(w.window.width(), file.width() + 145);

    // One leave undoes two enters, so the layout goes by whether it is widened and does not count
    // calls.
    w.canale(false);
    EXPECT_EQ(w.window.geometry(), file);
    EXPECT_TRUE(w.panel5.isHidden());
    EXPECT_TRUE(w.splitter2.isHidden());
    for (QWidget *control : {static_cast<QWidget *>(&w.positionBar),
                             static_cast<QWidget *>(&w.repeat), static_cast<QWidget *>(&w.autoSd)})
        EXPECT_TRUE(control->isEnabled());
    EXPECT_EQ(w.play.icon().cacheKey(), w.widgets.playGlyph.cacheKey());
    // The file layout of a file layout changes no width.
    w.canale(false);
    EXPECT_EQ(w.window.geometry(), file);
}

TEST(TvLayout, CompactAndSmallWindowKeepThePanelHidden) {
    struct Case {
        bool compact, small;
        int widthChange;
    };
    // Compact mode stops the widening and small mode does not: a small window still goes from 800
    // to 945, though its panel stays hidden. With both set, compact wins and the width stays.
    for (const Case c : {Case{true, false, 0}, Case{false, true, 145}, Case{true, true, 0}}) {
        SCOPED_TRACE(testing::Message() << "compact " << c.compact << " small " << c.small);
        TvLayoutWindow w;
        const int width = w.window.width();
        w.canale(true, c.compact, c.small);
        EXPECT_EQ(w.window.width(), width + c.widthChange);
        EXPECT_TRUE(w.panel5.isHidden());
        EXPECT_TRUE(w.splitter2.isHidden());
        // Leaves with the same flags as it entered, and takes back just what was added, which is
        // nothing in the compact cases.
        w.canale(false, c.compact, c.small);
        EXPECT_EQ(w.window.width(), width);
    }
}

// TV starts that fail leave the layout while the mode still reads "tv"; the next start enters it
// again. The window keeps its width across any number of them.
TEST(TvLayout, RepeatedFailedStartsKeepTheWindowWidth) {
    TvLayoutWindow w;
    const QRect file = w.window.geometry();
    for (int attempt = 0; attempt < 3; ++attempt) {
        w.canale(true);
        EXPECT_EQ(w.window.width(), file.width() + 145);
        w.canale(false);
    }
    // Compares the position as well as the width. If entering moved the left edge by 73 and
    // leaving by 72, the width could still be right while the window crept 3 pixels over the three
    // rounds.
    EXPECT_EQ(w.window.geometry(), file);
}
