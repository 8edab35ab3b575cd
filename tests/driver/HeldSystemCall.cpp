/*
 * Holds a program inside one system call through a seccomp filter that reports matching calls to
 * the test as user notifications. The constructor makes a datagram socket pair. installInChild, in
 * the forked child, installs the filter and sends its listener (or an errno alone) through
 * toTest_[1]. awaitCall receives it on toTest_[0] and waits for one notification, whose id letGo
 * answers. letGo relies on the listener_ and callId_ that a successful awaitCall leaves.
 */
#include "driver/HeldSystemCall.h"

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "driver/SeccompArchitecture.h"

namespace shipmatch {
namespace {

// Classic BPF compares 32-bit words, so the 64-bit argument is matched in halves:
// 0x0000000100000002 gives low 2 and high 1.
constexpr std::uint32_t low(std::uint64_t value) { return static_cast<std::uint32_t>(value); }
constexpr std::uint32_t high(std::uint64_t value) { return static_cast<std::uint32_t>(value >> 32); }

// Sends `fd` (or, for -1, the errno `code` alone) to the test.
void sendListener(int socket, int fd, int code) noexcept {
  // Every message carries the errno as its four data bytes; the descriptor rides as SCM_RIGHTS
  // only when there is one, which is how awaitCall tells the cases apart. MSG_NOSIGNAL spares the
  // child a SIGPIPE, and the result is dropped because the child has nowhere to report it.
  msghdr message{};
  iovec data{&code, sizeof code};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  if (fd >= 0) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
  }
  static_cast<void>(::sendmsg(socket, &message, MSG_NOSIGNAL));
}

}  // namespace

HeldSystemCall::HeldSystemCall(long systemCall, std::uint64_t secondArgument)
    : systemCall_(systemCall), secondArgument_(secondArgument) {
  // On failure both ends stay -1, so installInChild does nothing and awaitCall returns NoFilter
  // with this reason.
  if (::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, toTest_) != 0) why_ = std::strerror(errno);
}

HeldSystemCall::~HeldSystemCall() {
  for (const int fd : {toTest_[0], toTest_[1], listener_}) {
    if (fd >= 0) ::close(fd);
  }
}

void HeldSystemCall::installInChild() const noexcept {
  if (toTest_[1] < 0) return;
  if (seccompArchitecture == 0) {
    sendListener(toTest_[1], -1, ENOSYS);
    return;
  }
  // Every false branch lands on the final ALLOW at index 9: from index 1 by skipping 7, from 3 by
  // 5, from 5 by 3, from 7 by 1. Only a full match of architecture, number and both argument
  // halves reaches USER_NOTIF.
  const sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, seccompArchitecture, 0, 7),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(systemCall_), 0, 5),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])),  // its low half on little endian
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, low(secondArgument_), 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1]) + 4),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, high(secondArgument_), 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]),
                          const_cast<sock_filter*>(program)};
  // Without privileges a filter needs no_new_privs, which the program keeps.
  int listener = -1;
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0) {
    listener = static_cast<int>(
        ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &filter));
  }
  // When listener is -1, errno comes from whichever of prctl or seccomp failed. The child's copy
  // is closed once sent, so the program it becomes does not hold the listener.
  sendListener(toTest_[1], listener, listener >= 0 ? 0 : errno);
  if (listener >= 0) ::close(listener);
}

HeldSystemCall::Wait HeldSystemCall::awaitCall() {
  if (toTest_[1] < 0) return Wait::NoFilter;
  // Only the child's copy is left: its end (exec or exit) ends the wait below.
  ::close(toTest_[1]);
  toTest_[1] = -1;
  int code = 0;
  msghdr message{};
  iovec data{&code, sizeof code};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t got;
  do {
    // A return of 0 means the child's end closed with nothing sent. MSG_CMSG_CLOEXEC keeps the
    // listener out of programs the test starts later.
    got = ::recvmsg(toTest_[0], &message, MSG_CMSG_CLOEXEC);
  } while (got < 0 && errno == EINTR);
  const cmsghdr* header = got > 0 ? CMSG_FIRSTHDR(&message) : nullptr;
  if (got <= 0) {
    why_ = "the program ended before its filter was installed";
    return Wait::NoCall;
  }
  if (header == nullptr || header->cmsg_type != SCM_RIGHTS) {
    why_ = std::string("no seccomp filter: ") + std::strerror(code);
    return Wait::NoFilter;
  }
  std::memcpy(&listener_, CMSG_DATA(header), sizeof listener_);
  // A notification, or the program's end with none (a hang-up).
  pollfd ready{listener_, POLLIN, 0};
  while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {
  }
  // A hang-up or error without POLLIN means no call will come.
  if ((ready.revents & POLLIN) == 0) {
    why_ = "the program ended without the call";
    return Wait::NoCall;
  }
  seccomp_notif call{};
  if (::ioctl(listener_, SECCOMP_IOCTL_NOTIF_RECV, &call) != 0) {
    why_ = std::string("receiving the call: ") + std::strerror(errno);
    return Wait::NoCall;
  }
  callId_ = call.id;
  return Wait::InCall;
}

void HeldSystemCall::letGo() {
  seccomp_notif_resp answer{};
  answer.id = callId_;
  // CONTINUE has the kernel run the call as made; error and val stay zero, as that flag needs. An
  // answer that fails is ignored.
  answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
  static_cast<void>(::ioctl(listener_, SECCOMP_IOCTL_NOTIF_SEND, &answer));
}

}  // namespace shipmatch
