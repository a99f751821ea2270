// The broadcast server's reading of a viewer's request: the head up to its blank line, as far as
// the server waits for one.
#include "broadcast/mmshserver.h"
#include "fuzz/fuzzing.h"

using namespace zuv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::setUp();
    const QByteArray bytes = fuzz::bytesOf(data, size);
    // The whole request, its blank line included, is bounded.
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0 || end + 4 > MmshServer::Limits().maxRequestHead)
        return 0;
    const QByteArray head = bytes.left(end);
    const std::optional<ViewerRequest> request = parseViewerRequest(head);
    if (!request)
        return 0;
    ZUV_FUZZ_CHECK(head.trimmed().startsWith("GET "));
    // Only a Windows Media player may ask for the header alone.
    ZUV_FUZZ_CHECK(request->play || request->framed);
    ZUV_FUZZ_CHECK(!request->framed || head.contains("NSPlayer"));
    return 0;
}
