#pragma once

// Children of a test started afresh: a plain fork of a test program copies
// the locks that threads of its earlier tests held, and those threads are
// not there to release them.

#include <functional>

namespace vornel::test {

// Runs `work`, which ends its process (_exit, or a signal), in a child that
// is this test program started afresh: GoogleTest runs the current test
// again up to this call and the child does `work` there. Everything the test
// did before the call is done again in the child first, on the same scratch
// folders (test_paths.h) and the same data folder: it must make the same
// state again. Answers the child's status as waitpid gives it, or -1 when no
// child could be started.
int fresh_child_status(const std::function<void()> &work);

// Runs `work`, which ends its process, in a child that copies no lock held
// by a thread it does not have: a plain fork where this process runs one
// thread alone (the child then starts from the very state the test left,
// names and file numbers included), else a child started afresh
// (fresh_child_status). Answers the child's status as waitpid gives it, or
// -1 when no child could be started.
int child_status(const std::function<void()> &work);

// Whether this process is such a child (or another death test's child
// started afresh), which works in the scratch folders of the test that
// started it.
bool in_fresh_child();

}  // namespace vornel::test
