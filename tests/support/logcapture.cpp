#include "support/logcapture.h"

#include <QtGlobal>

#include <mutex>

namespace zuv::test {

namespace {

std::mutex g_mutex;
QStringList g_lines;
QtMessageHandler g_previous = nullptr;

void record(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    {
        std::lock_guard lock(g_mutex);
        g_lines << QString::fromLatin1(context.category ? context.category : "") +
                       QStringLiteral(": ") + message;
    }
    if (g_previous)
        g_previous(type, context, message);
}

} // namespace

LogCapture::LogCapture() {
    std::lock_guard lock(g_mutex);
    g_lines.clear();
    g_previous = qInstallMessageHandler(record);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(g_previous);
    std::lock_guard lock(g_mutex);
    g_previous = nullptr;
    g_lines.clear();
}

QStringList LogCapture::lines() const {
    std::lock_guard lock(g_mutex);
    return g_lines;
}

QString LogCapture::lineWith(const QStringList &texts) const {
    for (const QString &line : lines()) {
        bool all = true;
        for (const QString &text : texts)
            all = all && line.contains(text);
        if (all)
            return line;
    }
    return {};
}

} // namespace zuv::test
