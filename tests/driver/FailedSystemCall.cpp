/*
 * Lets a test make one kind of system call fail. Inside a forked child, before exec, it installs a
 * seccomp filter that answers each call of one number with a chosen errno. If no filter can be
 * installed, the child exits with noFilterStatus.
 */
#include "driver/FailedSystemCall.h"

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "driver/SeccompArchitecture.h"

namespace shipmatch {

void failSystemCallInChild(long systemCall, int error) noexcept {
  // A zero architecture means no audit value is known for this build, so no filter can be written.
  if (seccompArchitecture == 0) _exit(noFilterStatus);
  // A call from any other architecture jumps 3 ahead to ALLOW. A matching number falls through to
  // the errno return, and any other number skips 1 to ALLOW. The error is cut to the
  // SECCOMP_RET_DATA bits.
  const sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, seccompArchitecture, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(systemCall), 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(error) & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]),
                          const_cast<sock_filter*>(program)};
  // Without privileges a filter needs no_new_privs, which the program keeps.
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) != 0) {
    // The child exits instead of returning, so the program never runs without the filter and the
    // test can skip.
    _exit(noFilterStatus);
  }
}

}  // namespace shipmatch
