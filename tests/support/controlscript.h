#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QLocalSocket>
#include <QString>

#include <functional>
#include <initializer_list>

namespace zuv::test {

inline QJsonArray words(std::initializer_list<QJsonValue> values) {
    return QJsonArray(values);
}

// A script on the control socket: requests with ids, their answers, and the events in between.
class ControlScript {
public:
    explicit ControlScript(const QString &path);

    bool connected();
    bool disconnected(int timeout_ms = 5000);
    void writeRaw(const QByteArray &bytes) { m_socket.write(bytes); }

    // The answer to the command; an empty object when none came.
    QJsonObject request(const QJsonArray &command, int timeout_ms = 10000);
    // The error text of the answer ("success" when it worked).
    QString run(const QJsonArray &command);
    QJsonValue get(const char *property);
    // Polls the property until it satisfies `wanted`.
    bool waitForProperty(const char *property,
                         const std::function<bool(const QJsonValue &)> &wanted,
                         int timeout_ms = 20000);
    // The next answer without a request id (what answers a line that was not a request).
    QJsonObject nextUnnumbered(int timeout_ms = 5000);
    // The data of the property-change events of observer `id`, in order.
    QList<QJsonValue> eventData(int id);
    QLocalSocket &socket() { return m_socket; }

private:
    void read();

    QLocalSocket m_socket;
    int m_lastId = 0;
    QList<QJsonObject> m_answers;
    QList<QJsonObject> m_events;
};

} // namespace zuv::test
