#pragma once

// Starting another program.

// Starts `path` as a child process with the argument vector `path`, then the entries of `args` up to
// its null entry (`args` may be null). The child runs in the folder that holds `path` (a relative `path`
// is taken from the current folder) and inherits only standard input, output and error: every other
// descriptor is closed before it executes, whether or not it was opened close-on-exec. Waits only until
// the child has executed `path` or failed to (a folder it cannot enter is such a failure).
// Prints "Launched PID: %d\n" and returns true once the child runs the program. Returns false when no
// child could be made ("Fork fail: %d\n" with errno printed) or when the child could not execute `path`:
// the child prints "Execv error: %d\n" with errno and exits with status errno, without running this
// program's exit handlers, and the parent, which hears of the failure through a close-on-exec pipe, reaps
// it before returning. Never waits for a running child.
bool WIN_launch_app(const char* path, char* const* args);

// Closes every descriptor above standard error except `keep` (-1 or any value below 3 keeps none), with
// close_range(2), else one by one. Async-signal-safe: for a forked child just before it executes another
// program, so that descriptors that libraries opened without close-on-exec (and the installer's log)
// never reach that program.
void FILE_close_inherited_descriptors(int keep);
