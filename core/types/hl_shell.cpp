/*
 * Forwards the lower layers' shell requests to the installed hook table, or runs a fallback when
 * none is installed. Each call loads the pointer once into a local, so a table replaced meanwhile
 * is never mixed with its successor.
 */
#include "core/types/hl_shell.h"

#include "core/types/UTL_log_file.h"

#include <atomic>
#include <cstdio>

static std::atomic<const hl_shell_hooks*> s_hooks{nullptr};

void hl_set_shell_hooks(const hl_shell_hooks* hooks)
{
    s_hooks.store(hooks);
}

void hl_shell_show_alert(const alert_record& record)
{
    if (const hl_shell_hooks* hooks = s_hooks.load())
    {
        hooks->show_alert(record);
        return;
    }
    for (const std::string& line : MACIBM_alert_box_lines(record))
        fprintf(stderr, "%s\n", line.c_str());
    fflush(stderr);
}

void hl_shell_finishup(int save_prefs)
{
    if (const hl_shell_hooks* hooks = s_hooks.load())
    {
        hooks->finishup(save_prefs);
        return;
    }
    // The ring's pending text is flushed before the lock is taken and the file closed, so its last
    // lines still reach the log.
    UTL_log_ring_flush();
    UTL_log_lock lock;
    xer.close();
}

void hl_shell_quit_app()
{
    if (const hl_shell_hooks* hooks = s_hooks.load())
        hooks->quit_app();
}
