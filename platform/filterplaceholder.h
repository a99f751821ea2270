#pragma once

#include <QObject>
#include <QString>

namespace zuv {

// A named component of the main window that joins the filter graph when attached to it
// ("VideoFilter", "Deinterlace", "AudioRender", ...). What it stands for is a GStreamer
// element description bound to it (for example "deinterlace method=greedyh" or
// "v4l2src device=/dev/video0"); an unbound placeholder takes no part in rendering.
class FilterPlaceholder : public QObject {
    Q_OBJECT
public:
    // How a graph uses the element: the role decides where rendering puts it.
    enum class Role {
        VideoSource,    // capture device or desktop source
        AudioSource,    // audio capture device
        VideoTransform, // deinterlacers and the subtitle filter, between decoder and video sink
        AudioRenderer,  // replaces the default audio sink
        FileSource,     // source of hand-built file graphs
        Writer,         // network stream writer
    };
    Q_ENUM(Role)

    FilterPlaceholder(const QString &name, Role role, QObject *parent = nullptr);

    // The main window's components with their roles and default bindings; nullptr for other names.
    static FilterPlaceholder *createStandard(const QString &name, QObject *parent = nullptr);

    QString name() const { return objectName(); }
    Role role() const { return m_role; }

    // description: a gst-launch fragment; displayName: what menus show for it (e.g. a device name).
    void bind(const QString &description, const QString &displayName = {});
    void unbind();
    bool isBound() const { return !m_description.isEmpty(); }
    QString description() const { return m_description; }
    QString displayName() const { return m_displayName; }

signals:
    void bindingChanged();

private:
    Role m_role;
    QString m_description;
    QString m_displayName;
};

} // namespace zuv
