/*
 * Defines the one logging category that the platform code's warnings share.
 */
#include "platform/platformlog.h"

namespace zuv {

Q_LOGGING_CATEGORY(lcPlatform, "zuv.platform")

} // namespace zuv
