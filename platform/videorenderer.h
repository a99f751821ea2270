#pragma once

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>

typedef struct _GstElement GstElement;

namespace zuv {

enum class AspectRatioMode { Stretched, LetterBox, Crop };

// Picture controls in the overlay surface's units: brightness 0..10000 (750 neutral), contrast
// and saturation 0..20000 (10000 neutral), hue -180..180 degrees.
struct ColorControl {
    int brightness = 750;
    int contrast = 10000;
    int hue = 0;
    int saturation = 10000;
    bool colorEnable = true;
    bool operator==(const ColorControl &) const = default;
};

struct ColorCaps {
    bool brightness = false;
    bool contrast = false;
    bool hue = false;
    bool saturation = false;
    bool colorEnable = false;
};

// The same controls in videobalance's ranges.
struct BalanceValues {
    double brightness = 0; // -1..1
    double contrast = 1;   // 0..2
    double hue = 0;        // -1..1
    double saturation = 1; // 0..2
};
BalanceValues balanceFor(const ColorControl &control);

// The part of the source picture shown in a window: zoom keeps the centre (100 - zoom)% of each
// side; Crop then trims it to the window's shape.
struct CropRect {
    int left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(const CropRect &) const = default;
};
CropRect sourceCrop(QSize source, QSize window, AspectRatioMode mode, int zoom);

// The source pixel under a point of the window, for a source of that size and pixel aspect
// ratio shown as the mode and zoom say; nothing over the black bars or outside the window.
std::optional<QPoint> sourcePointAt(QPoint at, QSize source, double pixelAspect, QSize window,
                                    AspectRatioMode mode, int zoom);

// One video renderer: wraps the graph's display sink in a bin that applies colour balance,
// digital zoom and the aspect-ratio mode. A sink that scales in hardware (XVideo, OpenGL) is
// handed the cropped picture and keeps or fills the window's shape as the mode says; for any
// other the bin scales in software to the window, so that it looks the same on a plain X
// server.
class VideoRenderer : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString name;
        bool colorControl = true;
        AspectRatioMode aspectRatio = AspectRatioMode::LetterBox;
    };
    explicit VideoRenderer(Options options, QObject *parent = nullptr);
    ~VideoRenderer() override;

    QString rendererName() const { return m_options.name; }

    ColorCaps colorCaps() const;
    ColorControl colorControl() const;
    void setColorControl(const ColorControl &control);
    // Back to the values the controls had when the current video was connected.
    void restoreDefaultColors();

    AspectRatioMode aspectRatio() const;
    void setAspectRatio(AspectRatioMode mode);
    int digitalZoom() const;
    void setDigitalZoom(int zoom);
    // The drawing area in device pixels; an empty size lets the video keep its own size.
    void setWindowSize(QSize size);
    QSize windowSize() const;

    // A bin of the renderer's filters ending in output; takes a reference of output. It takes
    // the raw video of a converter in front of it, as every graph has. The bin comes as a full
    // (not floating) reference that the caller owns. Null (with a log line) when a filter is
    // missing, and the caller then uses output alone.
    GstElement *wrapSink(GstElement *output);
    // What the last wrapped sink was last told, for inspection.
    CropRect appliedCrop() const;
    // The source pixel shown under a point of the drawing area (device pixels), once the
    // current video's size is known.
    std::optional<QPoint> sourcePointAt(QPoint at) const;

private:
    struct Elements;
    void applyGeometry();
    void applyBalance();

    Options m_options;
    ColorControl m_color;
    ColorControl m_connectedColor;
    // The current sink's filters and the geometry its streaming thread reads.
    Elements *m_elements = nullptr;
};

} // namespace zuv
