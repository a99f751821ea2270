#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// What every fuzz target shares: the entry point, a private folder for the files a parser
// reads, and property checks that stop the run the way a crash does.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace zuv::fuzz {

// Once per process: Qt's log lines are dropped (the runs would spend their time printing
// them) unless ZUV_FUZZ_LOG is set.
void setUp();

inline QByteArray bytesOf(const std::uint8_t *data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// A folder of this process's own, removed at its end.
QString folder();
// Writes the bytes to `name` in that folder and gives its path.
QString writeFile(const QString &name, const QByteArray &bytes);

// A property that does not hold: says which and aborts, so that libFuzzer keeps the input.
[[noreturn]] void fail(const char *property, const QString &detail = {});

} // namespace zuv::fuzz

#define ZUV_FUZZ_CHECK(condition, ...)                                                             \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::zuv::fuzz::fail(#condition __VA_OPT__(, ) __VA_ARGS__);                              \
    } while (false)
