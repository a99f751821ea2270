#include "model/debuglog.h"

#include <QFile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcApp, "zuv.app")

namespace zuv {

DebugLog::DebugLog(QObject *parent) : QObject(parent), m_lines{banner(), rule()} {}

QString DebugLog::banner() {
    return QStringLiteral("ZUV Player debug log - Marlowen 2004");
}

QString DebugLog::rule() {
    return QString(47, QLatin1Char('-'));
}

void DebugLog::add(const QString &line) {
    m_lines.append(line);
    qCDebug(lcApp).noquote() << line;
    emit lineAdded(line);
}

bool DebugLog::appendTo(const QString &fileName) const {
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qCWarning(lcApp) << "cannot write" << fileName << file.errorString();
        return false;
    }
    QByteArray bytes;
    for (const QString &line : m_lines)
        bytes += line.toUtf8() + "\r\n";
    return file.write(bytes) == bytes.size();
}

} // namespace zuv
