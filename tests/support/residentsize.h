#pragma once

namespace zuv::test {

// Whether a test may bound how far its resident size grows: the sanitizer build holds freed
// blocks back (in quarantine, up to 256 MiB, and in its own caches) before it hands them out
// again, so there its leak check stands in for the bound.
#ifdef ZUV_SANITIZE
inline constexpr bool kResidentSizeIsBounded = false;
#else
inline constexpr bool kResidentSizeIsBounded = true;
#endif

} // namespace zuv::test
