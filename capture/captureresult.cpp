#include "capture/captureresult.h"

namespace zuv {

Q_LOGGING_CATEGORY(lcCapture, "zuv.capture")

QString AMGetErrorText(ResultCode result) {
    switch (result) {
    case S_OK:
        return QStringLiteral("The operation completed successfully.");
    case S_FALSE:
        return QStringLiteral("Incorrect function.");
    case E_NOTIMPL:
        return QStringLiteral("Not implemented");
    case E_POINTER:
        return QStringLiteral("Invalid pointer");
    case E_FAIL:
        return QStringLiteral("Unspecified error");
    case E_INVALIDARG:
        return QStringLiteral("The parameter is incorrect.");
    default:
        return QStringLiteral("Unknown error 0x%1").arg(quint32(result), 8, 16, QLatin1Char('0'));
    }
}

} // namespace zuv
