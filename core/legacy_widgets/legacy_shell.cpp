/*
 * Forwards each call to the installed hooks. An all-null `s_no_hooks` stands in when none are
 * installed, so each call does nothing or returns 0 whenever its pointer is null.
 */
#include "core/legacy_widgets/legacy_shell.h"

static const legacy_shell_hooks s_no_hooks{};
static const legacy_shell_hooks* s_hooks = &s_no_hooks;

void legacy_set_shell_hooks(const legacy_shell_hooks* hooks)
{
    s_hooks = hooks ? hooks : &s_no_hooks;
}

void legacy_shell_run_frame()
{
    if (s_hooks->run_frame)
        s_hooks->run_frame();
}

int legacy_shell_window_may_close()
{
    return s_hooks->window_may_close ? s_hooks->window_may_close() : 0;
}

void legacy_shell_close_window()
{
    if (s_hooks->close_window)
        s_hooks->close_window();
}
