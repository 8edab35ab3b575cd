// The architecture a seccomp filter of the tests checks first, so that a
// system call number is read as this processor's; 0 where the tests have no
// filter (they skip and say why).
#pragma once

#include <linux/audit.h>

#include <cstdint>

namespace shipmatch {

#if defined(__x86_64__)
inline constexpr std::uint32_t seccompArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
inline constexpr std::uint32_t seccompArchitecture = AUDIT_ARCH_AARCH64;
#else
inline constexpr std::uint32_t seccompArchitecture = 0;
#endif

}  // namespace shipmatch
