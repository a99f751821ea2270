#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>

class QTcpSocket;

namespace zuv {

// The viewer's side of the remote chat control protocol. The server takes one read as one
// message, so outgoing messages are paced; incoming reads may hold several notices, which are
// split where a notice word begins.
class ChatClient : public QObject {
    Q_OBJECT
public:
    explicit ChatClient(QObject *parent = nullptr);
    ~ChatClient() override;

    // Announces the nickname once connected.
    void connectToServer(const QString &host, quint16 port, const QString &nickname);
    // Says goodbye, then closes once that has left.
    void disconnectFromServer();
    bool isConnected() const;
    QString nickname() const { return m_nickname; }

    void sendChat(const QString &text);
    void requestChannels();
    void nextChannel();
    void previousChannel();
    void changeChannel(const QString &name);
    void callVote(const QString &name);
    void vote(bool yes);
    void lock(const QString &password);
    void unlock(const QString &password);

    const QStringList &users() const { return m_users; }
    const QStringList &channels() const { return m_channels; }
    // Time between two messages to the server, so that it reads them apart.
    void setSendGap(int ms) { m_gap.setInterval(ms); }

    // Splits one read into the notices it holds.
    static QList<QByteArray> splitNotices(const QByteArray &read);

signals:
    void connectedChanged(bool connected);
    void chatLine(const QString &text);
    void usersChanged(const QStringList &users);
    void channelsChanged(const QStringList &channels);
    void problem(const QString &text);

private:
    void queue(const QByteArray &message);
    void sendNext();
    void onReadyRead();
    void handle(const QByteArray &notice);

    QTcpSocket *m_socket = nullptr;
    QString m_nickname;
    QStringList m_users;
    QStringList m_channels;
    std::deque<QByteArray> m_outbox;
    QTimer m_gap;
    bool m_closing = false;
};

} // namespace zuv
