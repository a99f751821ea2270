#include <QApplication>
#include <gst/gst.h>
#include <gtest/gtest.h>

namespace {

// A CRITICAL from GLib or a library built on it (GObject, GStreamer) is a programming error
// (a failed precondition): it fails the test during which it came, from whichever thread.
void failOnCritical(const gchar *domain, GLogLevelFlags level, const gchar *message,
                    gpointer data) {
    g_log_default_handler(domain, level, message, data);
    if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR))
        ADD_FAILURE() << (domain ? domain : "GLib") << "-CRITICAL: " << message;
}

} // namespace

// Every test binary gets a QApplication (offscreen unless the test environment says otherwise)
// and an initialised GStreamer, as the program has.
int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A missing plugin never brings up the desktop's installer (PackageKit's) from a test.
    if (qEnvironmentVariableIsEmpty("GST_INSTALL_PLUGINS_HELPER"))
        qputenv("GST_INSTALL_PLUGINS_HELPER", "/nonexistent/gst-install-plugins-helper");
    // A state change on the UI thread ends the run, in the tests and in the programs they start.
    if (qEnvironmentVariableIsEmpty("ZUVPLAYER_CHECK_ENGINE_THREAD"))
        qputenv("ZUVPLAYER_CHECK_ENGINE_THREAD", "1");
    ::testing::InitGoogleTest(&argc, argv);
    g_log_set_default_handler(failOnCritical, nullptr);
    gst_init(&argc, &argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
