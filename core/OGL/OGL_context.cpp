#include "core/OGL/OGL_context.h"

#include "core/files/UTL_translate.h"
#include "core/thread/THREAD_layer.h"
#include "core/thread/UTL_thread.h"
#include "core/types/UTL_alert.h"

static int threaded_gl()
{
    return glExt.threaded_ogl.load();
}

static void threaded_gl_failed()
{
    glExt.threaded_ogl_failed();
}

static WIN_ogl_context* make_loader()
{
    return cons.cons_make_loader();
}

static void setup_thread_state()
{
    OGL_setup_ctx_for_thread(nullptr);
}

static const THREAD_gl_hooks s_thread_gl_hooks{threaded_gl,        threaded_gl_failed,
                                               make_loader,        MACIBM_set_context_loader,
                                               setup_thread_state, OGL_cleanup_ctx_for_thread};

OGL_extensions glExt;
cons_class cons;

static thread_local OGL_context* s_current_ctx = nullptr;

OGL_context* OGL_setup_ctx_for_thread(OGL_context* ctx)
{
    if (ctx == nullptr)
    {
        ctx = new OGL_context;
        ctx->owner_thread = UTL_get_current_thread();
    }
    s_current_ctx = ctx;
    return ctx;
}

void OGL_cleanup_ctx_for_thread()
{
    if (s_current_ctx == nullptr || s_current_ctx->owner_thread != UTL_get_current_thread())
        return;
    delete s_current_ctx;
    s_current_ctx = nullptr;
}

OGL_context* OGL_current_ctx_for_thread()
{
    return s_current_ctx;
}

// The record exists before main runs, so every thread that the thread layer starts sees the GL layer.
OGL_extensions::OGL_extensions()
{
    THREAD_set_gl_hooks(&s_thread_gl_hooks);
}

void OGL_extensions::threaded_ogl_failed()
{
    if (threaded_ogl.exchange(0) == 0)
        return;
    MACIBM_alert(UTL_translate_string("There was a problem setting up OpenGL for loading in the background."),
                 UTL_translate_string("Flying will still work, but there may be pauses while scenery loads."),
                 "", "", alert_mode_warning);
}

void OGL_extensions::kill_threaded_avail_for_quorv()
{
    threaded_ogl.store(0);
}

WIN_ogl_context* cons_class::cons_make_loader()
{
    return nullptr;
}

int MACIBM_set_context_loader(WIN_ogl_context* /*ctx*/)
{
    return 0;
}
