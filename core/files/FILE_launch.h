#pragma once

// Starting another program.

// Starts `path` as a child process with the argument vector `path`, then the entries of `args` up to
// its null entry (`args` may be null). Prints "Launched PID: %d\n" and returns true once the child
// exists, or prints "Fork fail: %d\n" with errno and returns false. Never waits for the child. When
// the child cannot execute `path` it prints "Execv error: %d\n" with errno and exits with status errno,
// without running this program's exit handlers.
bool WIN_launch_app(const char* path, char* const* args);
