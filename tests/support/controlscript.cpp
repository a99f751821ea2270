#include "support/controlscript.h"

#include "support/app_fixture.h"

#include <QJsonDocument>
#include <QTest>

namespace zuv::test {

ControlScript::ControlScript(const QString &path) {
    m_socket.connectToServer(path);
}

bool ControlScript::connected() {
    return waitFor([this] { return m_socket.state() == QLocalSocket::ConnectedState; });
}

bool ControlScript::disconnected(int timeout_ms) {
    return waitFor(
        [this] {
            read();
            return m_socket.state() == QLocalSocket::UnconnectedState;
        },
        timeout_ms);
}

QJsonObject ControlScript::request(const QJsonArray &command, int timeout_ms) {
    const int id = ++m_lastId;
    writeRaw(QJsonDocument(QJsonObject{{QStringLiteral("command"), command},
                                       {QStringLiteral("request_id"), id}})
                 .toJson(QJsonDocument::Compact) +
             '\n');
    QJsonObject answer;
    waitFor(
        [&] {
            read();
            for (qsizetype i = 0; i < m_answers.size(); ++i) {
                if (m_answers.at(i).value(QLatin1String("request_id")).toInt() == id) {
                    answer = m_answers.takeAt(i);
                    return true;
                }
            }
            return false;
        },
        timeout_ms);
    return answer;
}

QString ControlScript::run(const QJsonArray &command) {
    return request(command).value(QLatin1String("error")).toString();
}

QJsonValue ControlScript::get(const char *property) {
    return request(words({QStringLiteral("get_property"), QString::fromLatin1(property)}))
        .value(QLatin1String("data"));
}

bool ControlScript::waitForProperty(const char *property,
                                    const std::function<bool(const QJsonValue &)> &wanted,
                                    int timeout_ms) {
    return waitFor(
        [&] {
            if (wanted(get(property)))
                return true;
            QTest::qWait(100);
            return false;
        },
        timeout_ms);
}

QJsonObject ControlScript::nextUnnumbered(int timeout_ms) {
    QJsonObject answer;
    waitFor(
        [&] {
            read();
            for (qsizetype i = 0; i < m_answers.size(); ++i)
                if (!m_answers.at(i).contains(QLatin1String("request_id"))) {
                    answer = m_answers.takeAt(i);
                    return true;
                }
            return false;
        },
        timeout_ms);
    return answer;
}

QList<QJsonValue> ControlScript::eventData(int id) {
    read();
    QList<QJsonValue> data;
    for (const QJsonObject &event : std::as_const(m_events))
        if (event.value(QLatin1String("id")).toInt() == id)
            data << event.value(QLatin1String("data"));
    return data;
}

void ControlScript::read() {
    while (m_socket.canReadLine()) {
        const QJsonObject line = QJsonDocument::fromJson(m_socket.readLine()).object();
        if (line.contains(QLatin1String("event")))
            m_events << line;
        else
            m_answers << line;
    }
}

} // namespace zuv::test
