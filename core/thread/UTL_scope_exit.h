#pragma once

#include <utility>

// Runs an action whenever a scope is left: by return, by an exception, or by the thread being ended
// inside it (UTL_thread_exit unwinds the thread's stack). Code that other threads wait on hands over
// what they wait for from such an action, so that a thread ended by a fatal alert in the middle of
// its work leaves nobody waiting forever.
template <class F> class UTL_scope_exit
{
public:
    explicit UTL_scope_exit(F action) : m_action(std::move(action)) {}
    ~UTL_scope_exit() { m_action(); }
    UTL_scope_exit(const UTL_scope_exit&) = delete;
    UTL_scope_exit& operator=(const UTL_scope_exit&) = delete;

private:
    F m_action;
};
