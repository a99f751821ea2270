/*
 * Builds the chat window and ties its controls to a ChatClient. Clicks and typed lines become
 * client calls, and the client's signals fill the chat, user and channel views, so the window
 * shows what the server reports rather than what was asked for. showConnected() switches the
 * controls between the two states and runs after each connection change or problem. Closing while
 * connected takes two passes through closeEvent(): the first says goodbye, and the second, started
 * by the disconnect or a timer, lets the window go.
 */
#include "remotechat/chatwindow.h"

#include "remotechat/chatclient.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace zuv {

namespace {

// Returns the widget with its own type, so that creating, naming and storing it fit in one
// expression.
template <typename T> T *named(T *widget, const QString &name) {
    widget->setObjectName(name);
    return widget;
}

} // namespace

// The client is referenced, not owned, so it has to outlive the window. It is expected to be
// unconnected here, since the controls start in the disconnected state.
ChatWindow::ChatWindow(ChatClient &client, const Start &start, QWidget *parent)
    : QWidget(parent), m_client(client) {
    setWindowTitle(QStringLiteral("ZUV Remote Chat"));
    auto *layout = new QVBoxLayout(this);

    auto *server = new QHBoxLayout;
    server->addWidget(new QLabel(QStringLiteral("Server:"), this));
    m_host = named(new QLineEdit(start.host, this), QStringLiteral("host"));
    server->addWidget(m_host, 3);
    server->addWidget(new QLabel(QStringLiteral("Port:"), this));
    m_port = named(new QSpinBox(this), QStringLiteral("port"));
    // These limits are what lets port() narrow the value to 16 bits without loss.
    m_port->setRange(1, 65535);
    m_port->setValue(start.port);
    server->addWidget(m_port);
    server->addWidget(new QLabel(QStringLiteral("Nickname:"), this));
    m_nickname = named(new QLineEdit(start.nickname, this), QStringLiteral("nickname"));
    server->addWidget(m_nickname, 2);
    m_connect = named(new QPushButton(QStringLiteral("Connect"), this), QStringLiteral("connect"));
    server->addWidget(m_connect);
    layout->addLayout(server);

    auto *splitter = new QSplitter(this);
    // A widget created with the splitter as its parent joins it in order of creation, so this is
    // index 0 and the side panel index 1 for the stretch factors below.
    auto *chatSide = new QWidget(splitter);
    auto *chatLayout = new QVBoxLayout(chatSide);
    chatLayout->setContentsMargins(0, 0, 0, 0);
    m_chat = named(new QPlainTextEdit(chatSide), QStringLiteral("chat"));
    m_chat->setReadOnly(true);
    // The oldest lines are dropped beyond this, so a long session doesn't grow the text without
    // end.
    m_chat->setMaximumBlockCount(5000);
    chatLayout->addWidget(m_chat);
    auto *inputRow = new QHBoxLayout;
    m_input = named(new QLineEdit(chatSide), QStringLiteral("input"));
    inputRow->addWidget(m_input);
    auto *send = named(new QPushButton(QStringLiteral("Send"), chatSide), QStringLiteral("send"));
    inputRow->addWidget(send);
    chatLayout->addLayout(inputRow);

    auto *side = new QWidget(splitter);
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(new QLabel(QStringLiteral("Users"), side));
    m_users = named(new QListWidget(side), QStringLiteral("users"));
    sideLayout->addWidget(m_users, 1);
    sideLayout->addWidget(new QLabel(QStringLiteral("Channels"), side));
    m_channels = named(new QListWidget(side), QStringLiteral("channels"));
    sideLayout->addWidget(m_channels, 2);
    auto *channelButtons = new QGridLayout;
    // Also enters the button in m_needConnection, so a button made here is greyed out while
    // disconnected without further code.
    const auto button = [&](const QString &caption, const QString &name, int row, int column) {
        auto *b = named(new QPushButton(caption, side), name);
        channelButtons->addWidget(b, row, column);
        m_needConnection.append(b);
        return b;
    };
    QPushButton *previous = button(QStringLiteral("Previous"), QStringLiteral("previous"), 0, 0);
    QPushButton *next = button(QStringLiteral("Next"), QStringLiteral("next"), 0, 1);
    QPushButton *change = button(QStringLiteral("Change to"), QStringLiteral("change"), 1, 0);
    QPushButton *refresh = button(QStringLiteral("Refresh"), QStringLiteral("refresh"), 1, 1);
    QPushButton *callVote = button(QStringLiteral("Call vote"), QStringLiteral("callvote"), 2, 0);
    QPushButton *yes = button(QStringLiteral("Vote yes"), QStringLiteral("voteyes"), 3, 0);
    QPushButton *no = button(QStringLiteral("Vote no"), QStringLiteral("voteno"), 3, 1);
    sideLayout->addLayout(channelButtons);
    m_password = named(new QLineEdit(side), QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral("Remote control password"));
    sideLayout->addWidget(m_password);
    auto *lockRow = new QHBoxLayout;
    auto *lock = named(new QPushButton(QStringLiteral("Lock"), side), QStringLiteral("lock"));
    auto *unlock = named(new QPushButton(QStringLiteral("Unlock"), side), QStringLiteral("unlock"));
    lockRow->addWidget(lock);
    lockRow->addWidget(unlock);
    sideLayout->addLayout(lockRow);
    // These weren't made by the lambda above, so they are added by hand. The password field is
    // left out and can be filled in before connecting.
    m_needConnection << send << m_input << lock << unlock;
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    connect(m_connect, &QPushButton::clicked, this, &ChatWindow::connectOrDisconnect);
    connect(send, &QPushButton::clicked, this, &ChatWindow::sendLine);
    connect(m_input, &QLineEdit::returnPressed, this, &ChatWindow::sendLine);
    connect(previous, &QPushButton::clicked, &m_client, &ChatClient::previousChannel);
    connect(next, &QPushButton::clicked, &m_client, &ChatClient::nextChannel);
    connect(refresh, &QPushButton::clicked, &m_client, &ChatClient::requestChannels);
    // With no channel selected the click does nothing, as an empty name would send the bare
    // command word.
    connect(change, &QPushButton::clicked, this, [this] {
        if (!selectedChannel().isEmpty())
            m_client.changeChannel(selectedChannel());
    });
    // The signal brings the clicked item along, so the current selection doesn't matter here.
    connect(m_channels, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { m_client.changeChannel(item->text()); });
    connect(callVote, &QPushButton::clicked, this, [this] {
        if (!selectedChannel().isEmpty())
            m_client.callVote(selectedChannel());
    });
    connect(yes, &QPushButton::clicked, this, [this] { m_client.vote(true); });
    connect(no, &QPushButton::clicked, this, [this] { m_client.vote(false); });
    // The password is read at the moment of the click and stays in the field, ready for unlocking.
    connect(lock, &QPushButton::clicked, this, [this] { m_client.lock(m_password->text()); });
    connect(unlock, &QPushButton::clicked, this, [this] { m_client.unlock(m_password->text()); });

    // Appended as plain text, so markup in a received line appears as typed.
    connect(&m_client, &ChatClient::chatLine, m_chat, &QPlainTextEdit::appendPlainText);
    // A failed attempt to connect brings no connectedChanged, so the controls are set from the
    // client's actual state here.
    connect(&m_client, &ChatClient::problem, this, [this](const QString &text) {
        m_chat->appendPlainText(QStringLiteral("* ") + text);
        showConnected(m_client.isConnected());
    });
    // The signal carries the full list, so the view is rebuilt rather than patched, and a
    // selection in it is lost.
    connect(&m_client, &ChatClient::usersChanged, this, [this](const QStringList &users) {
        m_users->clear();
        m_users->addItems(users);
    });
    connect(&m_client, &ChatClient::channelsChanged, this, [this](const QStringList &channels) {
        m_channels->clear();
        m_channels->addItems(channels);
    });
    connect(&m_client, &ChatClient::connectedChanged, this, [this](bool connected) {
        m_chat->appendPlainText(connected ? QStringLiteral("* connected to ") + m_host->text()
                                          : QStringLiteral("* disconnected"));
        showConnected(connected);
        if (connected)
            m_input->setFocus();
        // The server has been left after a close request, so the window closes now instead of
        // waiting for the timer.
        if (!connected && m_closeRequested)
            close();
    });
    connect(new QShortcut(QKeySequence::Quit, this), &QShortcut::activated, this, &QWidget::close);
    // Has to come after m_needConnection is filled, or controls added later would start out
    // enabled.
    showConnected(false);
    resize(720, 460);
    // Waits for the event loop, so the attempt starts after the constructor has returned. It goes
    // through the same checks as a click, so a missing nickname gives the usual hint.
    if (start.connectNow && !start.host.isEmpty())
        QTimer::singleShot(0, this, &ChatWindow::connectOrDisconnect);
}

// Trimmed, so a field holding just spaces counts as empty in connectOrDisconnect().
QString ChatWindow::host() const {
    return m_host->text().trimmed();
}

quint16 ChatWindow::port() const {
    return static_cast<quint16>(m_port->value());
}

QString ChatWindow::nickname() const {
    return m_nickname->text().trimmed();
}

// While an attempt is still under way the client isn't connected yet, so another click starts
// over, and connectToServer() drops the earlier attempt.
void ChatWindow::connectOrDisconnect() {
    if (m_client.isConnected()) {
        m_client.disconnectFromServer();
        return;
    }
    if (host().isEmpty() || nickname().isEmpty()) {
        m_chat->appendPlainText(QStringLiteral("* enter the server and a nickname"));
        return;
    }
    m_chat->appendPlainText(QStringLiteral("* connecting to %1:%2").arg(host()).arg(port()));
    m_client.connectToServer(host(), port(), nickname());
}

// The line isn't added to the chat here; it appears when the server sends it back as a notice.
// Spaces alone count as text and are sent.
void ChatWindow::sendLine() {
    const QString text = m_input->text();
    if (text.isEmpty())
        return;
    m_client.sendChat(text);
    m_input->clear();
}

// An empty string stands for no selection, as when the list has just been cleared.
QString ChatWindow::selectedChannel() const {
    const QListWidgetItem *item = m_channels->currentItem();
    return item ? item->text() : QString();
}

void ChatWindow::showConnected(bool connected) {
    m_connect->setText(connected ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
    // The address and nickname are locked while connected, so the fields keep describing the
    // connection in use.
    m_host->setEnabled(!connected);
    m_port->setEnabled(!connected);
    m_nickname->setEnabled(!connected);
    // as_const keeps the loop from detaching the list, which would copy it if it were shared.
    for (QWidget *widget : std::as_const(m_needConnection))
        widget->setEnabled(connected);
    // The client sends no channelsChanged on a disconnect, so the old channels are removed here;
    // the users go through usersChanged.
    if (!connected)
        m_channels->clear();
}

void ChatWindow::closeEvent(QCloseEvent *event) {
    // Leave with a goodbye; the window closes once the server has it.
    if (m_client.isConnected() && !m_closeRequested) {
        // Set before disconnecting, so that the connectedChanged handler knows to close the
        // window, and so that the next close event is accepted even if the connection is still
        // open.
        m_closeRequested = true;
        m_client.disconnectFromServer();
        // A server that doesn't finish the disconnect holds the window for two seconds at most
        // once the event loop runs.
        QTimer::singleShot(2000, this, &QWidget::close);
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace zuv
