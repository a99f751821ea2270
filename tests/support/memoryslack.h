#pragma once

namespace zuv::test {

// How far a test's resident size may grow without anything being held: the sanitizer build
// keeps freed blocks in quarantine (256 MiB at most) before it hands them out again.
#ifdef ZUV_SANITIZE
inline constexpr long kFreedMemorySlack_KiB = 256 * 1024;
#else
inline constexpr long kFreedMemorySlack_KiB = 0;
#endif

} // namespace zuv::test
