// The chat server's reading of a message: one read of a connection, its command and argument.
#include "chat/chatserver.h"
#include "fuzz/fuzzing.h"

using namespace zuv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::setUp();
    const QByteArray message = fuzz::bytesOf(data, size);
    const ChatCommand command = parseChatMessage(message);
    switch (command.kind) {
    case ChatCommand::Kind::Ignored:
        ZUV_FUZZ_CHECK(command.argument.isEmpty());
        break;
    case ChatCommand::Kind::Up:
        ZUV_FUZZ_CHECK(message == "UP!" && command.argument.isEmpty());
        break;
    default:
        // The argument is the message after its five-character command, byte for byte.
        ZUV_FUZZ_CHECK(message.size() == command.argument.size() + 5 &&
                       message.endsWith(command.argument));
        break;
    }
    return 0;
}
