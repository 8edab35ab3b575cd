// A system call that fails in the program: a seccomp filter, installed in the
// child right before the program replaces it, answers every call of one kind
// with an error, without the system doing anything.
#pragma once

namespace shipmatch {

// The exit status of a child that could not install the filter (before the
// program started): the test skips, as the system does not allow it.
inline constexpr int noFilterStatus = 125;

// For ProgramSetup::beforeExec: every call of `systemCall` fails with
// `error`. Only calls that are safe after fork.
void failSystemCallInChild(long systemCall, int error) noexcept;

}  // namespace shipmatch
