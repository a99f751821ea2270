#include "platform/videorenderer.h"

#include "platform/gstptr.h"
#include "platform/platformlog.h"

#include <gst/video/video.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace zuv {

BalanceValues balanceFor(const ColorControl &control) {
    BalanceValues values;
    // 750 is the surface's neutral brightness, so the two sides of it scale differently.
    const int b = std::clamp(control.brightness, 0, 10000);
    values.brightness = b <= 750 ? (b - 750) / 750.0 : (b - 750) / 9250.0;
    values.contrast = std::clamp(control.contrast, 0, 20000) / 10000.0;
    values.hue = std::clamp(control.hue, -180, 180) / 180.0;
    values.saturation =
        control.colorEnable ? std::clamp(control.saturation, 0, 20000) / 10000.0 : 0.0;
    return values;
}

CropRect sourceCrop(QSize source, QSize window, AspectRatioMode mode, int zoom) {
    CropRect crop;
    if (source.width() <= 0 || source.height() <= 0)
        return crop;
    zoom = std::clamp(zoom, 0, 99);
    int w = std::max(2, source.width() * (100 - zoom) / 100);
    int h = std::max(2, source.height() * (100 - zoom) / 100);
    if (mode == AspectRatioMode::Crop && window.width() > 0 && window.height() > 0) {
        // Wider window: keep the width and trim top and bottom; narrower: trim the sides.
        const qint64 lhs = qint64(window.width()) * h;
        const qint64 rhs = qint64(window.height()) * w;
        if (lhs > rhs)
            h = std::max<qint64>(2, qint64(w) * window.height() / window.width());
        else if (lhs < rhs)
            w = std::max<qint64>(2, qint64(h) * window.width() / window.height());
    }
    crop.left = (source.width() - w) / 2;
    crop.right = source.width() - w - crop.left;
    crop.top = (source.height() - h) / 2;
    crop.bottom = source.height() - h - crop.top;
    return crop;
}

std::optional<QPoint> sourcePointAt(QPoint at, QSize source, double pixelAspect, QSize window,
                                    AspectRatioMode mode, int zoom) {
    if (source.width() <= 0 || source.height() <= 0 || window.width() <= 0 ||
        window.height() <= 0 || pixelAspect <= 0)
        return std::nullopt;
    const CropRect crop = sourceCrop(source, window, mode, zoom);
    const double shownWidth = source.width() - crop.left - crop.right;
    const double shownHeight = source.height() - crop.top - crop.bottom;
    // Stretched fills the window; the other modes keep the picture's shape between bars.
    double x0 = 0, y0 = 0, width = window.width(), height = window.height();
    if (mode != AspectRatioMode::Stretched) {
        const double aspect = shownWidth * pixelAspect / shownHeight;
        if (width > height * aspect) {
            width = height * aspect;
            x0 = (window.width() - width) / 2;
        } else {
            height = width / aspect;
            y0 = (window.height() - height) / 2;
        }
    }
    const double u = (at.x() + 0.5 - x0) / width;
    const double v = (at.y() + 0.5 - y0) / height;
    if (u < 0 || u >= 1 || v < 0 || v >= 1)
        return std::nullopt;
    return QPoint(crop.left + int(u * shownWidth), crop.top + int(v * shownHeight));
}

namespace {

// State the streaming thread reads when the source size becomes known.
struct Geometry {
    std::mutex mutex;
    QSize source;
    double pixelAspect = 1.0;
    QSize window;
    AspectRatioMode mode = AspectRatioMode::LetterBox;
    int zoom = 0;
    CropRect crop;
    // Weak: the crop element's own pad carries this state in its probe, so a strong reference
    // would keep the element, and the state, alive for ever.
    GWeakRef cropElement;
    GWeakRef scaleElement;
    // The display sink when it scales by itself (the bin then has no scaler).
    GWeakRef scalingSink;
    std::optional<bool> chromaFiltered;

    Geometry() {
        g_weak_ref_init(&cropElement, nullptr);
        g_weak_ref_init(&scaleElement, nullptr);
        g_weak_ref_init(&scalingSink, nullptr);
    }
    ~Geometry() {
        g_weak_ref_clear(&cropElement);
        g_weak_ref_clear(&scaleElement);
        g_weak_ref_clear(&scalingSink);
    }
    Geometry(const Geometry &) = delete;
    Geometry &operator=(const Geometry &) = delete;

    // Called with the mutex held.
    void apply() {
        crop = sourceCrop(source, window, mode, zoom);
        if (GstObjectPtr<GstElement> element{
                static_cast<GstElement *>(g_weak_ref_get(&cropElement))})
            g_object_set(element.get(), "left", crop.left, "right", crop.right, "top", crop.top,
                         "bottom", crop.bottom, nullptr);
        applyChromaMode();
    }

    // Filtering subsampled chroma up to full size before scaling is half of the scaler's work.
    // It shows only where the picture is enlarged; shown at its size or smaller, every output
    // pixel still has a chroma sample of its own, as in the converters' unscaled paths.
    void applyChromaMode() {
        if (source.isEmpty())
            return;
        const int shownWidth = source.width() - crop.left - crop.right;
        const int shownHeight = source.height() - crop.top - crop.bottom;
        const bool filtered =
            !window.isEmpty() && (window.width() > shownWidth || window.height() > shownHeight);
        if (chromaFiltered == filtered)
            return;
        GstObjectPtr<GstElement> element{static_cast<GstElement *>(g_weak_ref_get(&scaleElement))};
        if (!element ||
            !g_object_class_find_property(G_OBJECT_GET_CLASS(element.get()), "chroma-mode"))
            return;
        g_object_set(element.get(), "chroma-mode",
                     filtered ? GST_VIDEO_CHROMA_MODE_FULL : GST_VIDEO_CHROMA_MODE_NONE, nullptr);
        chromaFiltered = filtered;
    }
};

GstPadProbeReturn onCapsEvent(GstPad *, GstPadProbeInfo *info, gpointer data) {
    GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
    if (!event || GST_EVENT_TYPE(event) != GST_EVENT_CAPS)
        return GST_PAD_PROBE_OK;
    GstCaps *caps = nullptr;
    gst_event_parse_caps(event, &caps);
    const GstStructure *s = caps ? gst_caps_get_structure(caps, 0) : nullptr;
    int width = 0, height = 0, parN = 1, parD = 1;
    if (s && gst_structure_get_int(s, "width", &width) &&
        gst_structure_get_int(s, "height", &height)) {
        if (!gst_structure_get_fraction(s, "pixel-aspect-ratio", &parN, &parD) || parN <= 0 ||
            parD <= 0)
            parN = parD = 1;
        auto &geometry = **static_cast<std::shared_ptr<Geometry> *>(data);
        std::lock_guard lock(geometry.mutex);
        geometry.source = QSize(width, height);
        geometry.pixelAspect = double(parN) / parD;
        geometry.apply();
    }
    return GST_PAD_PROBE_OK;
}

// The renderer scales and crops by itself. Its scaler answers caps queries with the window's size
// first, and a scaler in front of the renderer (playbin puts one there) would take that size, so
// the crop would be cut from an already scaled picture. The bin therefore offers every size and
// shape and the picture arrives as the source made it.
GstPadProbeReturn onCapsQuery(GstPad *, GstPadProbeInfo *info, gpointer) {
    GstQuery *query = GST_PAD_PROBE_INFO_QUERY(info);
    if (!(info->type & GST_PAD_PROBE_TYPE_PULL) || !query ||
        GST_QUERY_TYPE(query) != GST_QUERY_CAPS)
        return GST_PAD_PROBE_OK;
    GstCaps *answer = nullptr;
    gst_query_parse_caps_result(query, &answer);
    if (!answer || gst_caps_is_any(answer) || gst_caps_is_empty(answer))
        return GST_PAD_PROBE_OK;
    // Opening the sizes makes the scaler's preferred structures copies of its others; only the
    // first of each is kept. (A full simplification of these large format lists cost more
    // than the rest of the negotiation.)
    GstCaps *open = gst_caps_new_empty();
    for (guint i = 0; i < gst_caps_get_size(answer); ++i) {
        GstStructure *s = gst_structure_copy(gst_caps_get_structure(answer, i));
        gst_structure_set(s, "width", GST_TYPE_INT_RANGE, 1, G_MAXINT, "height", GST_TYPE_INT_RANGE,
                          1, G_MAXINT, nullptr);
        gst_structure_remove_field(s, "pixel-aspect-ratio");
        GstCapsFeatures *features = gst_caps_get_features(answer, i);
        bool seen = false;
        for (guint j = 0; !seen && j < gst_caps_get_size(open); ++j)
            seen = gst_structure_is_equal(gst_caps_get_structure(open, j), s) &&
                   gst_caps_features_is_equal(gst_caps_get_features(open, j), features);
        if (seen)
            gst_structure_free(s);
        else
            gst_caps_append_structure_full(open, s,
                                           features ? gst_caps_features_copy(features) : nullptr);
    }
    gst_query_set_caps_result(query, open);
    gst_caps_unref(open);
    return GST_PAD_PROBE_OK;
}

void deleteGeometryRef(gpointer data) {
    delete static_cast<std::shared_ptr<Geometry> *>(data);
}

GstObjectPtr<GstElement> make(const char *factory) {
    return adoptGstObject(gst_element_factory_make(factory, nullptr));
}

bool scalesItself(GstElement *sink) {
    GstElementFactory *factory = gst_element_get_factory(sink);
    const char *name = factory ? GST_OBJECT_NAME(factory) : "";
    return (g_str_equal(name, "xvimagesink") || g_str_equal(name, "glimagesink") ||
            g_str_equal(name, "glimagesinkelement")) &&
           g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "force-aspect-ratio");
}

// The display sink itself when it scales to its window in hardware (XVideo, OpenGL): the
// picture is then handed over as it is. Of a bin (a sink forced by description), its one sink.
GstObjectPtr<GstElement> scalingSinkOf(GstElement *output) {
    if (!GST_IS_BIN(output))
        return GstObjectPtr<GstElement>(scalesItself(output) ? GST_ELEMENT(gst_object_ref(output))
                                                             : nullptr);
    GstObjectPtr<GstElement> found;
    int sinks = 0;
    GstIterator *it = gst_bin_iterate_sinks(GST_BIN(output));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto *element = GST_ELEMENT(g_value_get_object(&item));
        if (++sinks == 1 && scalesItself(element))
            found.reset(GST_ELEMENT(gst_object_ref(element)));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    if (sinks != 1)
        found.reset();
    return found;
}

} // namespace

struct VideoRenderer::Elements {
    std::shared_ptr<Geometry> geometry = std::make_shared<Geometry>();
    GstObjectPtr<GstElement> balance;
    GstObjectPtr<GstElement> scale;
    GstObjectPtr<GstElement> size;
};

VideoRenderer::VideoRenderer(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_elements(new Elements) {
    m_elements->geometry->mode = m_options.aspectRatio;
}

VideoRenderer::~VideoRenderer() {
    delete m_elements;
}

ColorCaps VideoRenderer::colorCaps() const {
    const bool on = m_options.colorControl;
    return {on, on, on, on, on};
}

ColorControl VideoRenderer::colorControl() const {
    return m_color;
}

void VideoRenderer::setColorControl(const ColorControl &control) {
    if (!m_options.colorControl)
        return;
    m_color = control;
    m_color.brightness = std::clamp(m_color.brightness, 0, 10000);
    m_color.contrast = std::clamp(m_color.contrast, 0, 20000);
    m_color.hue = std::clamp(m_color.hue, -180, 180);
    m_color.saturation = std::clamp(m_color.saturation, 0, 20000);
    applyBalance();
}

void VideoRenderer::restoreDefaultColors() {
    setColorControl(m_connectedColor);
}

void VideoRenderer::applyBalance() {
    if (!m_elements->balance)
        return;
    const BalanceValues v = balanceFor(m_color);
    g_object_set(m_elements->balance.get(), "brightness", v.brightness, "contrast", v.contrast,
                 "hue", v.hue, "saturation", v.saturation, nullptr);
}

AspectRatioMode VideoRenderer::aspectRatio() const {
    std::lock_guard lock(m_elements->geometry->mutex);
    return m_elements->geometry->mode;
}

void VideoRenderer::setAspectRatio(AspectRatioMode mode) {
    {
        std::lock_guard lock(m_elements->geometry->mutex);
        m_elements->geometry->mode = mode;
        m_elements->geometry->apply();
    }
    applyGeometry();
}

int VideoRenderer::digitalZoom() const {
    std::lock_guard lock(m_elements->geometry->mutex);
    return m_elements->geometry->zoom;
}

void VideoRenderer::setDigitalZoom(int zoom) {
    std::lock_guard lock(m_elements->geometry->mutex);
    m_elements->geometry->zoom = std::clamp(zoom, 0, 99);
    m_elements->geometry->apply();
}

void VideoRenderer::setWindowSize(QSize size) {
    {
        std::lock_guard lock(m_elements->geometry->mutex);
        if (m_elements->geometry->window == size)
            return;
        m_elements->geometry->window = size;
        m_elements->geometry->apply();
    }
    applyGeometry();
}

QSize VideoRenderer::windowSize() const {
    std::lock_guard lock(m_elements->geometry->mutex);
    return m_elements->geometry->window;
}

std::optional<QPoint> VideoRenderer::sourcePointAt(QPoint at) const {
    const Geometry &g = *m_elements->geometry;
    std::lock_guard lock(m_elements->geometry->mutex);
    // Without a window size the picture is shown at its own size.
    return zuv::sourcePointAt(at, g.source, g.pixelAspect, g.window.isEmpty() ? g.source : g.window,
                              g.mode, g.zoom);
}

CropRect VideoRenderer::appliedCrop() const {
    std::lock_guard lock(m_elements->geometry->mutex);
    return m_elements->geometry->crop;
}

void VideoRenderer::applyGeometry() {
    QSize window;
    AspectRatioMode mode;
    {
        std::lock_guard lock(m_elements->geometry->mutex);
        window = m_elements->geometry->window;
        mode = m_elements->geometry->mode;
    }
    // Stretched fills the window; the others keep the picture's shape with black bars.
    if (GstObjectPtr<GstElement> sink{
            static_cast<GstElement *>(g_weak_ref_get(&m_elements->geometry->scalingSink))}) {
        g_object_set(sink.get(), "force-aspect-ratio", mode != AspectRatioMode::Stretched, nullptr);
        return;
    }
    GstElement *size = m_elements->size.get();
    if (!size)
        return;
    GstMiniObjectPtr<GstCaps> caps(window.width() > 1 && window.height() > 1
                                       ? gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT,
                                                             window.width(), "height", G_TYPE_INT,
                                                             window.height(), "pixel-aspect-ratio",
                                                             GST_TYPE_FRACTION, 1, 1, nullptr)
                                       : gst_caps_new_empty_simple("video/x-raw"));
    // Stretched fills the window; the others keep the picture's shape with black bars. The
    // elements may outlive their graph (another mode runs without this renderer) and are then
    // set for nothing.
    if (GstElement *scale = m_elements->scale.get())
        g_object_set(scale, "add-borders", mode != AspectRatioMode::Stretched, nullptr);
    g_object_set(size, "caps", caps.get(), nullptr);
    // The scaler picks a new output only when asked to renegotiate.
    if (GstObjectPtr<GstPad> pad{gst_element_get_static_pad(size, "sink")})
        gst_pad_push_event(pad.get(), gst_event_new_reconfigure());
}

GstElement *VideoRenderer::wrapSink(GstElement *output) {
    // Every graph converts in front of its video sink (playbin's own converter, the TV
    // preview's, the custom and disc graphs'), so the bin starts with its filters: a converter
    // of its own there was a whole format negotiation more before each first frame.
    auto bin = adoptGstObject(gst_bin_new(nullptr));
    auto balance = adoptGstObject(gst_element_factory_make(
        m_options.colorControl ? "videobalance" : "identity", "zuvbalance"));
    auto crop = adoptGstObject(gst_element_factory_make("videocrop", "zuvcrop"));
    // A sink that scales in hardware takes the cropped picture as it is. For any other the
    // picture is scaled in its own format and then converted to the sink's: scaling planar
    // YUV first and converting the window-sized result cost a quarter of what the combined
    // converting scaler took for a picture reduced to half its size, and about as much when
    // enlarging.
    GstObjectPtr<GstElement> scalingSink = output ? scalingSinkOf(output) : nullptr;
    GstObjectPtr<GstElement> scale, size, convertOut;
    if (!scalingSink) {
        scale = adoptGstObject(gst_element_factory_make("videoscale", "scale"));
        size = make("capsfilter");
        convertOut = make("videoconvert");
    }
    if (!bin || !balance || !crop || (!scalingSink && (!scale || !size || !convertOut)) ||
        !output) {
        qCWarning(lcPlatform) << "renderer" << m_options.name
                              << ": a video filter is missing; the video is shown unscaled";
        return nullptr;
    }
    std::vector<GstElement *> chain{balance.get(), crop.get()};
    if (!scalingSink)
        chain.insert(chain.end(), {scale.get(), size.get()});
    if (convertOut)
        chain.push_back(convertOut.get());
    chain.push_back(output);
    for (GstElement *element : chain)
        gst_bin_add(GST_BIN(bin.get()), element);
    // All of them take raw video, so the links skip the caps check: walking the converters'
    // large caps sets at link time was most of the time it took to build a renderer.
    bool linked = true;
    for (size_t i = 0; linked && i + 1 < chain.size(); ++i)
        linked = gst_element_link_pads_full(chain[i], "src", chain[i + 1], "sink",
                                            GST_PAD_LINK_CHECK_NOTHING);
    if (!linked) {
        qCWarning(lcPlatform) << "renderer" << m_options.name
                              << ": video filters do not link; the video is shown unscaled";
        gst_bin_remove(GST_BIN(bin.get()), output);
        return nullptr;
    }
    GstObjectPtr<GstPad> target{gst_element_get_static_pad(balance.get(), "sink")};
    GstPad *ghost = gst_ghost_pad_new("sink", target.get());
    if (!ghost || !gst_element_add_pad(bin.get(), ghost)) {
        qCWarning(lcPlatform) << "renderer" << m_options.name << ": no sink pad";
        gst_bin_remove(GST_BIN(bin.get()), output);
        return nullptr;
    }
    // Only the software scaler prefers the window's size.
    if (!scalingSink)
        gst_pad_add_probe(ghost, GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM, onCapsQuery, nullptr,
                          nullptr);

    // A new connection: the controls it starts with are the ones "restore" returns to.
    auto geometry = std::make_shared<Geometry>();
    {
        std::lock_guard lock(m_elements->geometry->mutex);
        geometry->window = m_elements->geometry->window;
        geometry->mode = m_elements->geometry->mode;
        geometry->zoom = m_elements->geometry->zoom;
    }
    g_weak_ref_set(&geometry->cropElement, crop.get());
    g_weak_ref_set(&geometry->scaleElement, scale.get());
    g_weak_ref_set(&geometry->scalingSink, scalingSink.get());
    if (GstObjectPtr<GstPad> cropSink{gst_element_get_static_pad(crop.get(), "sink")})
        gst_pad_add_probe(cropSink.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, onCapsEvent,
                          new std::shared_ptr<Geometry>(geometry), deleteGeometryRef);
    m_elements->geometry = geometry;
    m_elements->balance = std::move(balance);
    m_elements->scale = std::move(scale);
    m_elements->size = std::move(size);
    m_connectedColor = m_color;
    if (m_options.colorControl)
        applyBalance();
    applyGeometry();
    return bin.release();
}

} // namespace zuv
