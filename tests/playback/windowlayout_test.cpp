#include "platform/videorenderer.h"
#include "playback/windowlayout.h"

#include <gtest/gtest.h>

using namespace zuv;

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
        EXPECT_EQ(row.slidersLeft, row.lefts[15] + 24);
        EXPECT_EQ(row.checkBoxesLeft, row.slidersLeft + 96 + 56);
    }
}

TEST(ButtonRow, CompactModeWidthChangeCoversTheChannelPanelInCardModes) {
    EXPECT_EQ(compactWidthChange(false), 130);
    EXPECT_EQ(compactWidthChange(true), 260);
}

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
