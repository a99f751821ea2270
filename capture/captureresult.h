#pragma once

#include <QLoggingCategory>
#include <QString>

namespace zuv {

// Diagnostics of the capture devices (not the program's own debug log).
Q_DECLARE_LOGGING_CATEGORY(lcCapture)

// Device calls answer with the result codes the capture steps store in LastResult and compare:
// 0 success, S_FALSE a success that found no signal, negative values failures.
using ResultCode = qint32;

inline constexpr ResultCode S_OK = 0;
inline constexpr ResultCode S_FALSE = 1;
inline constexpr ResultCode E_NOTIMPL = qint32(0x80004001u);
inline constexpr ResultCode E_POINTER = qint32(0x80004003u);
inline constexpr ResultCode E_FAIL = qint32(0x80004005u);
inline constexpr ResultCode E_INVALIDARG = qint32(0x80070057u);

constexpr bool succeeded(ResultCode result) {
    return result >= 0;
}

// The text shown for a result code in the capture error boxes.
QString AMGetErrorText(ResultCode result);

} // namespace zuv
