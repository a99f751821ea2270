#pragma once

#include <QWidget>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace zuv {

class ChatClient;

// The viewer's window: where to connect and as whom, the chat, the users and the channels with
// their commands. Everything it does is a call on the client.
class ChatWindow : public QWidget {
    Q_OBJECT
public:
    struct Start {
        QString host;
        quint16 port = 2033;
        QString nickname;
        bool connectNow = false;
    };

    ChatWindow(ChatClient &client, const Start &start, QWidget *parent = nullptr);

    QString host() const;
    quint16 port() const;
    QString nickname() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void connectOrDisconnect();
    void sendLine();
    QString selectedChannel() const;
    void showConnected(bool connected);

    ChatClient &m_client;
    QLineEdit *m_host = nullptr;
    QSpinBox *m_port = nullptr;
    QLineEdit *m_nickname = nullptr;
    QPushButton *m_connect = nullptr;
    QPlainTextEdit *m_chat = nullptr;
    QLineEdit *m_input = nullptr;
    QListWidget *m_users = nullptr;
    QListWidget *m_channels = nullptr;
    QLineEdit *m_password = nullptr;
    QList<QWidget *> m_needConnection;
    bool m_closeRequested = false;
};

} // namespace zuv
