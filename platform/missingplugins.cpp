#include "platform/missingplugins.h"

#include "platform/gstptr.h"
#include "platform/platformlog.h"

#include <gst/pbutils/pbutils.h>

#include <QDebug>
#include <QGuiApplication>
#include <QSet>

#include <mutex>
#include <vector>

namespace zuv {

namespace {

std::mutex g_mutex;
QSet<QString> g_asked;     // details asked for this run
QStringList g_waiting;     // asked while the installer was busy
bool g_installing = false; // a request of ours runs

void startInstaller(QStringList details);

void onInstallerDone(GstInstallPluginsReturn result, gpointer) {
    qCInfo(lcPlatform) << "plugins: the installer ended:"
                       << gst_install_plugins_return_get_name(result);
    // What it installed must be found by the next graph.
    if (result == GST_INSTALL_PLUGINS_SUCCESS || result == GST_INSTALL_PLUGINS_PARTIAL_SUCCESS)
        gst_update_registry();
    QStringList next;
    {
        std::lock_guard lock(g_mutex);
        g_installing = false;
        next.swap(g_waiting);
    }
    if (!next.isEmpty())
        startInstaller(next);
}

// Called without the lock held.
void startInstaller(QStringList details) {
    {
        std::lock_guard lock(g_mutex);
        if (g_installing) {
            g_waiting << details;
            return;
        }
        g_installing = true;
    }
    std::vector<QByteArray> bytes;
    std::vector<const gchar *> list;
    for (const QString &detail : std::as_const(details))
        bytes.push_back(detail.toUtf8());
    for (const QByteArray &detail : bytes)
        list.push_back(detail.constData());
    list.push_back(nullptr);

    GstInstallPluginsContext *context = gst_install_plugins_context_new();
    // The installer names the asking program by the desktop entry the application declared.
    const QString entry = QGuiApplication::desktopFileName();
    const QByteArray desktopId = (entry + QStringLiteral(".desktop")).toUtf8();
    if (!entry.isEmpty())
        gst_install_plugins_context_set_desktop_id(context, desktopId.constData());
    const GstInstallPluginsReturn started =
        gst_install_plugins_async(list.data(), context, onInstallerDone, nullptr);
    gst_install_plugins_context_free(context);
    if (started == GST_INSTALL_PLUGINS_STARTED_OK) {
        qCInfo(lcPlatform) << "plugins: asked the desktop's installer for" << details;
        return;
    }
    qCInfo(lcPlatform) << "plugins: the desktop's installer was not asked for" << details << "-"
                       << gst_install_plugins_return_get_name(started);
    std::lock_guard lock(g_mutex);
    g_installing = false;
    // Another program's request runs: a later need asks again.
    if (started == GST_INSTALL_PLUGINS_INSTALL_IN_PROGRESS)
        for (const QString &detail : std::as_const(details))
            g_asked.remove(detail);
}

} // namespace

QString missingElementText(const QString &factory) {
    return QStringLiteral("the GStreamer element \"%1\" is not installed").arg(factory);
}

void requestMissingPlugins(const QStringList &installerDetails) {
    QStringList fresh;
    {
        std::lock_guard lock(g_mutex);
        for (const QString &detail : installerDetails) {
            if (detail.isEmpty() || g_asked.contains(detail))
                continue;
            g_asked.insert(detail);
            fresh << detail;
        }
    }
    if (!fresh.isEmpty())
        startInstaller(fresh);
}

void requestMissingElement(const QString &factory) {
    gst_pb_utils_init();
    const GCharPtr detail(gst_missing_element_installer_detail_new(factory.toUtf8().constData()));
    if (detail)
        requestMissingPlugins({QString::fromUtf8(detail.get())});
}

} // namespace zuv
