#pragma once

#include <QtGlobal>

namespace zuv::test {

// A loopback port that nothing listens on at the time of asking.
quint16 freePort();

} // namespace zuv::test
