/*
 * Checks each directory in a forked child, with at most plan.jobs running at once, and gathers the
 * results in the parent. Each child runs plan.check, writes its outcome to a pipe as a status
 * header followed by the output, and exits. The parent polls every open pipe and appends what it
 * reads; at end of file it reaps the child and decodes the bytes. Outcomes that end out of order
 * wait in a map until every earlier index is done, so plan.done sees directories in the order
 * given, while plan.progress counts endings as they happen.
 */
#include "check/ChildChecks.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>

#include <fmt/format.h>

namespace shipmatch::check {
namespace {

// What a child writes to its pipe: "STATUS NOTCURRENT\n" and the output.
std::string encode(const DirectoryOutcome& outcome) {
  return fmt::format("{} {}\n", outcome.exitStatus, outcome.resultNotCurrent ? 1 : 0) + outcome.output;
}

// Needs a newline and two leading integers, or else gives nullopt. For example, "1 0\nDIR: ..."
// gives status 1, resultNotCurrent false and output "DIR: ...". The failure field is never
// carried, so it stays empty.
std::optional<DirectoryOutcome> decode(const std::string& bytes) {
  const std::size_t end = bytes.find('\n');
  int status = 0;
  int notCurrent = 0;
  if (end == std::string::npos || std::sscanf(bytes.c_str(), "%d %d", &status, &notCurrent) != 2) return std::nullopt;
  DirectoryOutcome outcome;
  outcome.exitStatus = status;
  outcome.resultNotCurrent = notCurrent != 0;
  outcome.output = bytes.substr(end + 1);
  return outcome;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    // Retries writes that a signal interrupted and carries on after partial writes. An error or a
    // zero-byte write gives false.
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

[[noreturn]] void runChild(int fd, const std::string& directory, const ChildCheckPlan& plan) {
  int status = 0;
  try {
    // A failed write or any exception ends the child with status 1, which finish treats as no
    // report.
    status = writeAll(fd, encode(plan.check(directory))) ? 0 : 1;
  } catch (...) {
    status = 1;
  }
  // No destructors or exit handlers of the parent's state run here.
  ::_exit(status);
}

struct Running {
  std::size_t index = 0;
  pid_t pid = -1;
  int fd = -1;
  std::string bytes;
};

DirectoryOutcome finish(Running& child) {
  ::close(child.fd);
  int status = 0;
  // waitpid is retried on EINTR, so the child is always reaped before its bytes are judged.
  while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  std::optional<DirectoryOutcome> outcome = decode(child.bytes);
  // Only a report that decodes, from a child that exited with 0, counts. Otherwise the outcome
  // keeps the default status 3, and failure names the signal or the missing report.
  if (outcome && WIFEXITED(status) && WEXITSTATUS(status) == 0) return *outcome;
  DirectoryOutcome failed;
  failed.failure = WIFSIGNALED(status) ? fmt::format("the check ended with signal {}", WTERMSIG(status))
                                       : std::string("the check ended without a report");
  return failed;
}

}  // namespace

int processorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The affinity mask counts only the processors this process may use, and sysconf is the
  // fallback. Either path gives at least 1.
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

void checkInChildren(const std::vector<std::string>& directories, const ChildCheckPlan& plan) {
  std::vector<Running> running;
  std::map<std::size_t, DirectoryOutcome> waiting;  // ended, not yet passed on in order
  std::size_t next = 0;
  std::size_t passedOn = 0;
  std::size_t ended = 0;
  const auto end = [&](std::size_t index, DirectoryOutcome outcome) {
    waiting.emplace(index, std::move(outcome));
    if (plan.progress) plan.progress(++ended);
    for (auto first = waiting.begin(); first != waiting.end() && first->first == passedOn; first = waiting.begin()) {
      plan.done(passedOn++, first->second);
      waiting.erase(first);
    }
  };
  while (passedOn < directories.size()) {
    // max(1, jobs) keeps one child running even when jobs is 0 or negative.
    while (next < directories.size() && static_cast<int>(running.size()) < std::max(1, plan.jobs)) {
      const std::size_t index = next++;
      int fds[2];
      if (::pipe2(fds, O_CLOEXEC) != 0) {
        // A pipe or fork failure ends that directory at once with status 3 and a failure text, and
        // the loop moves on to the next directory.
        end(index, DirectoryOutcome{3, false, {}, fmt::format("no pipe: {}", std::strerror(errno))});
        continue;
      }
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::close(fds[0]);
        runChild(fds[1], directories[index], plan);
      }
      ::close(fds[1]);
      // The parent has already closed its write end, so read returns 0 once the child exits. If
      // that end stayed open, the pipe would never reach end of file.
      if (pid < 0) {
        ::close(fds[0]);
        end(index, DirectoryOutcome{3, false, {}, fmt::format("no child process: {}", std::strerror(errno))});
        continue;
      }
      running.push_back(Running{index, pid, fds[0], {}});
    }
    if (running.empty()) continue;
    std::vector<pollfd> polled;
    for (const Running& child : running) polled.push_back(pollfd{child.fd, POLLIN, 0});
    if (::poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(fmt::format("cannot wait for the checks: {}", std::strerror(errno)));
    }
    // Walks backwards so that erasing a finished child does not shift entries not yet visited;
    // polled and running share indices.
    for (std::size_t i = running.size(); i-- > 0;) {
      if (polled[i].revents == 0) continue;
      char chunk[65536];
      const ssize_t got = ::read(running[i].fd, chunk, sizeof chunk);
      if (got > 0) {
        running[i].bytes.append(chunk, static_cast<std::size_t>(got));
        continue;
      }
      // A zero-byte read is end of file, and any error other than EINTR also ends the reading;
      // then finish reaps and decodes the child.
      if (got < 0 && errno == EINTR) continue;
      const std::size_t index = running[i].index;
      DirectoryOutcome outcome = finish(running[i]);
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
      end(index, std::move(outcome));
    }
  }
}

}  // namespace shipmatch::check
