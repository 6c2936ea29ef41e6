#pragma once

// Starting another program.

// Starts `path` as a child process with the argument vector `path`, then the entries of `args` up to
// its null entry (`args` may be null). Waits only until the child has executed `path` or failed to.
// Prints "Launched PID: %d\n" and returns true once the child runs the program. Returns false when no
// child could be made ("Fork fail: %d\n" with errno printed) or when the child could not execute `path`:
// the child prints "Execv error: %d\n" with errno and exits with status errno, without running this
// program's exit handlers, and the parent, which hears of the failure through a close-on-exec pipe, reaps
// it before returning. Never waits for a running child.
bool WIN_launch_app(const char* path, char* const* args);
