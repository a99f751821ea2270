// The chat server's reading of a message (one read of a connection: its command and argument),
// and what the server sends on from it as the viewers' chat client reads it: a relayed chat line
// or an accepted nickname must stay one notice, so that no viewer can forge another's list.
#include "chat/chatserver.h"
#include "fuzz/fuzzing.h"
#include "remotechat/chatclient.h"

using namespace zuv;

namespace {

constexpr int kMaxNickname = ChatServer::Limits().maxNicknameLength;

void staysOneNotice(const QByteArray &notice) {
    const QList<QByteArray> notices = ChatClient::splitNotices(notice);
    ZUV_FUZZ_CHECK(notices.size() == 1 && notices.first() == notice, QString::fromLatin1(notice));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::setUp();
    const QByteArray message = fuzz::bytesOf(data, size);
    const ChatCommand command = parseChatMessage(message);
    switch (command.kind) {
    case ChatCommand::Kind::Ignored:
        ZUV_FUZZ_CHECK(command.argument.isEmpty());
        return 0;
    case ChatCommand::Kind::Up:
        ZUV_FUZZ_CHECK(message == "UP!" && command.argument.isEmpty());
        return 0;
    default:
        // The argument is the message after its five-character command, byte for byte.
        ZUV_FUZZ_CHECK(message.size() == command.argument.size() + 5 &&
                       message.endsWith(command.argument));
        break;
    }
    if (command.kind == ChatCommand::Kind::Relay && acceptableChatLine(message)) {
        staysOneNotice(message);
    } else if (command.kind == ChatCommand::Kind::Join) {
        const QString nickname = QString::fromLatin1(command.argument);
        if (!acceptableNickname(nickname, kMaxNickname))
            return 0;
        // The user list as the server sends it, this name between two others, and the leave.
        const QByteArray name = nickname.toLatin1();
        staysOneNotice("CCON!ann\r\n" + name + "\r\nbob\r\n");
        staysOneNotice("DISC!" + name);
    }
    return 0;
}
