// The chat users in the playlist panel, and the chat server's timers as the window's own.
#include "app/mainwindow.h"

#include "chat/chatserver.h"

#include <QListWidget>
#include <QSignalBlocker>
#include <QTimer>

namespace zuv {

namespace {

// Marks the playlist box's rows that name chat users rather than playlist entries.
constexpr int kChatUserRole = Qt::UserRole + 71;

} // namespace

void TForm1::wireChat() {
    ChatServer &chat = m_core->tvBroadcast().chatServer();
    const auto show = [this] { showChatUsers(); };
    connect(&chat, &ChatServer::userAdded, this, show);
    connect(&chat, &ChatServer::userRemoved, this, show);
    connect(&chat, &ChatServer::usersCleared, this, show);
    // Timer2 and Timer9 are the core's, so that the channel keys and the mouse wheel share the
    // chat server's step guard.
    delete ui.Timer2;
    ui.Timer2 = &m_core->channelStepGuard().timer();
    delete ui.Timer9;
    ui.Timer9 = &chat.Timer9();
}

void TForm1::showChatUsers() {
    const QSignalBlocker blocker(ui.ListBox1);
    for (int row = ui.ListBox1->count() - 1; row >= 0; --row)
        if (ui.ListBox1->item(row)->data(kChatUserRole).toBool())
            delete ui.ListBox1->takeItem(row);
    for (const QString &name : m_core->tvBroadcast().chatServer().users()) {
        auto *item = new QListWidgetItem(name, ui.ListBox1);
        item->setData(kChatUserRole, true);
    }
}

} // namespace zuv
