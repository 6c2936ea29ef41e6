#include "core/types/UTL_mutex.h"
#include "external/WIN/WIN_app.h"
#include "external/WIN/WIN_events.h"
#include "external/WIN/WIN_platform.h"
#include "external/WIN/WIN_window.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// The X11/GLX platform. `dpy` is the one display connection; the input method and context may be null.
Display* dpy = nullptr;
static XIM xim = nullptr;
static XIC xic = nullptr;
static XVisualInfo* pixel_format = nullptr;

// How long window creation waits for the server to map the window.
static const int MAP_WAIT_MS = 2000;

static const int InitVisual[] = {GLX_SAMPLE_BUFFERS_ARB,
                                 1,
                                 GLX_SAMPLES_ARB,
                                 0,
                                 GLX_RGBA,
                                 GLX_DOUBLEBUFFER,
                                 GLX_RED_SIZE,
                                 1,
                                 GLX_GREEN_SIZE,
                                 1,
                                 GLX_BLUE_SIZE,
                                 1,
                                 GLX_DEPTH_SIZE,
                                 2,
                                 None};
static int InputVisual[sizeof(InitVisual) / sizeof(InitVisual[0])];

static const long WINDOW_EVENT_MASK = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                                      PointerMotionMask | ButtonMotionMask | VisibilityChangeMask |
                                      StructureNotifyMask | SubstructureNotifyMask;
static_assert(WINDOW_EVENT_MASK == 0xB204F, "the window's event mask");

static const char* const WINDOW_TITLE = "Nimbrel-System";

static Atom atom(const char* name)
{
    return XInternAtom(dpy, name, False);
}

// ---------------------------------------------------------------------------------------------------
// The display

// The windows of ours that are gone: destroyed by us, or from outside (a tool or an ending session can
// destroy a window without asking it to close). Main thread.
static std::vector<Window> s_destroyed_windows;
static XErrorHandler s_default_error_handler = nullptr;
// The handler a desktop toolkit started in the process set in place of ours; null until one was seen.
static XErrorHandler s_toolkit_error_handler = nullptr;
static int s_glx_error_base = -1;
// GLX's error code for a drawable that is not (or no longer) there, above the extension's error base.
constexpr int GLX_BAD_DRAWABLE = 2;

static bool listed(const std::vector<Window>& windows, XID id)
{
    return std::find(windows.begin(), windows.end(), id) != windows.end();
}

// Our windows from their creation to our own destroy, and those of them found gone from outside: by their
// DestroyNotify, or by an X error naming them, which can come first and on whichever thread met it.
static UTL_mutex s_window_lists_lock;
static std::vector<Window> s_live_windows NIM_GUARDED_BY(s_window_lists_lock);
static std::vector<Window> s_lost_windows NIM_GUARDED_BY(s_window_lists_lock);

// Records a live window of ours as gone from outside; true the first time. Any thread.
static bool mark_lost(XID window)
{
    UTL_lock_guard held(s_window_lists_lock);
    if (!listed(s_live_windows, window) || listed(s_lost_windows, window))
        return false;
    s_lost_windows.push_back(window);
    return true;
}

static bool is_lost(Window window)
{
    UTL_lock_guard held(s_window_lists_lock);
    return listed(s_lost_windows, window);
}

// Nothing is drawn onto a window that is gone: the main thread's context lets go of it, so that the driver
// renders into no surface that no longer exists. Main thread.
static void let_go_of(Window window)
{
    if (glXGetCurrentContext() != nullptr && glXGetCurrentDrawable() == window)
        glXMakeCurrent(dpy, None, nullptr);
}

// Once a window is gone, requests still in flight that name it or what the driver made for it (the
// frame's swap, the shutdown's own destroy) fail; those errors are reported and passed over. An error that
// names a live window of ours is how its loss may show first: the program then ends as by its close box,
// and the window is drawn on no more. Every other X error ends the program as Xlib's own handler does.
static int x11_error_handler(Display* display, XErrorEvent* error)
{
    const int code = error->error_code;
    const bool gone = code == BadWindow || code == BadDrawable || code == BadPixmap || code == BadGC ||
                      code == BadCursor ||
                      (s_glx_error_base >= 0 && code == s_glx_error_base + GLX_BAD_DRAWABLE);
    if (gone)
    {
        std::printf("X error %d of request %d.%d on 0x%lx passed over: the window is gone.\n", code,
                    error->request_code, error->minor_code, static_cast<unsigned long>(error->resourceid));
        // Xlib may not be called from here: the context lets go of the window at its next use.
        if (mark_lost(error->resourceid))
            WIN_quit_app();
        return 0;
    }
    return s_default_error_handler != nullptr ? s_default_error_handler(display, error) : 0;
}

static bool x11_open_display()
{
    // Worker threads use the connection too; this must come before any other Xlib call.
    static const Status s_threads = XInitThreads();
    (void)s_threads;
    if (dpy == nullptr)
    {
        dpy = XOpenDisplay(nullptr);
        if (dpy != nullptr)
        {
            s_destroyed_windows.clear();
            int opcode = 0, event_base = 0;
            if (!XQueryExtension(dpy, "GLX", &opcode, &event_base, &s_glx_error_base))
                s_glx_error_base = -1;
            XErrorHandler previous = XSetErrorHandler(x11_error_handler);
            if (previous != x11_error_handler)
                s_default_error_handler = previous;
        }
    }
    if (dpy == nullptr)
    {
        const char* name = std::getenv("DISPLAY");
        std::fprintf(stderr, "Nimbrel-System: cannot open display \"%s\"\n", name != nullptr ? name : "");
        return false;
    }
    if (xim == nullptr)
        xim = XOpenIM(dpy, nullptr, nullptr, nullptr);
    if (xim == nullptr)
    {
        std::printf("Could not open IM.\n");
        return true;
    }
    if (xic == nullptr)
        xic = XCreateIC(xim, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, nullptr);
    if (xic == nullptr)
        std::printf("Could not open IC.\n");
    return true;
}

static bool x11_display_open()
{
    return dpy != nullptr;
}

static bool x11_screen_size(int* width, int* height)
{
    if (dpy == nullptr)
        return false;
    *width = DisplayWidth(dpy, DefaultScreen(dpy));
    *height = DisplayHeight(dpy, DefaultScreen(dpy));
    return true;
}

static int x11_connection_fd()
{
    return dpy != nullptr ? ConnectionNumber(dpy) : -1;
}

static void x11_flush()
{
    if (dpy != nullptr)
        XFlush(dpy);
}

// ---------------------------------------------------------------------------------------------------
// Window creation

// The multisample pair of an FSAA level; a level above 4 keeps the request's own pair.
static void set_multisample(int level)
{
    static const int samples[] = {0, 2, 4, 8, 16};
    if (level > 4)
        return;
    InputVisual[1] = level == 0 ? 0 : 1;
    InputVisual[3] = samples[level];
}

static const char* const NO_VISUAL_MESSAGE =
    "Whoah -- no matter how hard I tried, I failed to get a GLX visual. Something's seriously wonky on your "
    "machine.\n";

// From the requested FSAA level down to 0; null after the message when nothing fits.
static XVisualInfo* choose_visual()
{
    for (int level = fsaa_req;; --level)
    {
        std::memcpy(InputVisual, InitVisual, sizeof(InitVisual));
        fsaa_act = level;
        if (level < 0)
        {
            std::fputs(NO_VISUAL_MESSAGE, stdout);
            std::fputs(NO_VISUAL_MESSAGE, stderr);
            std::fflush(stdout);
            return nullptr;
        }
        set_multisample(level);
        if (XVisualInfo* found = glXChooseVisual(dpy, DefaultScreen(dpy), InputVisual))
            return found;
    }
}

static void set_atom_list(Window window, const char* property, const char* const* names, int count)
{
    Atom atoms[8];
    for (int i = 0; i < count; ++i)
        atoms[i] = atom(names[i]);
    XChangeProperty(dpy, window, atom(property), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(atoms), count);
}

static void set_utf8_property(Window window, const char* property, const char* text)
{
    XChangeProperty(dpy, window, atom(property), atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text), static_cast<int>(std::strlen(text)));
}

static void set_size_hints(const WIN_ogl_window& w)
{
    XSizeHints hints;
    std::memset(&hints, 0, sizeof(hints));
    long supplied = 0;
    XGetWMNormalHints(dpy, w.window, &hints, &supplied);
    hints.min_width = w.min_width;
    hints.min_height = w.min_height;
    hints.win_gravity = CenterGravity;
    hints.flags |= PMinSize | PWinGravity;
    if (w.style == 0)
    {
        hints.max_width = w.min_width;
        hints.max_height = w.min_height;
        hints.flags |= PMaxSize;
    }
    XSetWMNormalHints(dpy, w.window, &hints);
}

// Title, class, size hints and the desktop's properties.
static void describe_window(const WIN_ogl_window& w)
{
    XStoreName(dpy, w.window, WINDOW_TITLE);
    XClassHint class_hint;
    class_hint.res_name = const_cast<char*>("main_window");
    class_hint.res_class = const_cast<char*>("Nimbrel");
    XSetClassHint(dpy, w.window, &class_hint);
    set_size_hints(w);
    if (const char* startup_id = std::getenv("DESKTOP_STARTUP_ID"))
        set_utf8_property(w.window, "_NET_STARTUP_ID", startup_id);
    set_utf8_property(w.window, "_NET_WM_NAME", WINDOW_TITLE);
    const char* const type[] = {"_NET_WM_WINDOW_TYPE_NORMAL"};
    set_atom_list(w.window, "_NET_WM_WINDOW_TYPE", type, 1);
    const char* const actions[] = {"_NET_WM_ACTION_CLOSE",         "_NET_WM_ACTION_MOVE",
                                   "_NET_WM_ACTION_FULLSCREEN",    "_NET_WM_ACTION_RESIZE",
                                   "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_MAXIMIZE_HORZ"};
    set_atom_list(w.window, "_NET_WM_ALLOWED_ACTIONS", actions, 6);
    Atom delete_window = atom("WM_DELETE_WINDOW");
    XSetWMProtocols(dpy, w.window, &delete_window, 1);
}

static Bool is_map_notify_of(Display*, XEvent* event, XPointer window)
{
    return event->type == MapNotify && event->xmap.window == *reinterpret_cast<Window*>(window);
}

static long long now_ms()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// Takes this window's MapNotify off the queue, waiting at most MAP_WAIT_MS; other events stay queued.
static void wait_for_map(Window window)
{
    const long long deadline = now_ms() + MAP_WAIT_MS;
    XEvent event;
    while (!XCheckIfEvent(dpy, &event, is_map_notify_of, reinterpret_cast<XPointer>(&window)))
    {
        const long long left = deadline - now_ms();
        if (left <= 0)
            return;
        pollfd connection{ConnectionNumber(dpy), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left));
    }
}

unsigned long LIN_create_null_cursor(Display* display, Window window)
{
    Pixmap pixmap = XCreatePixmap(display, window, 1, 1, 1);
    XGCValues values;
    values.function = GXclear;
    GC gc = XCreateGC(display, pixmap, GCFunction, &values);
    XFillRectangle(display, pixmap, gc, 0, 0, 1, 1);
    XColor black;
    std::memset(&black, 0, sizeof(black));
    Cursor cursor = XCreatePixmapCursor(display, pixmap, pixmap, &black, &black, 0, 0);
    XFreePixmap(display, pixmap);
    XFreeGC(display, gc);
    return cursor;
}

static bool x11_create_window(WIN_ogl_window& w, int x, int y, int width, int height, WIN_ogl_window* share)
{
    XVisualInfo* visual = choose_visual();
    if (visual == nullptr)
        return false;
    if (pixel_format != nullptr)
        XFree(pixel_format);
    pixel_format = visual;
    GLXContext context = glXCreateContext(
        dpy, visual, share != nullptr ? static_cast<GLXContext>(share->context) : nullptr, True);
    if (context == nullptr)
    {
        std::fputs("glXCreateContext failed.\n", stdout);
        std::fputs("glXCreateContext failed.\n", stderr);
        return false;
    }
    Window root = RootWindow(dpy, visual->screen);
    XSetWindowAttributes attributes;
    std::memset(&attributes, 0, sizeof(attributes));
    attributes.border_pixel = 0;
    attributes.event_mask = WINDOW_EVENT_MASK;
    attributes.colormap = XCreateColormap(dpy, root, visual->visual, AllocNone);
    w.context = context;
    w.window = XCreateWindow(dpy, root, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                             visual->depth, InputOutput, visual->visual,
                             CWBorderPixel | CWEventMask | CWColormap, &attributes);
    {
        UTL_lock_guard held(s_window_lists_lock);
        s_live_windows.push_back(w.window);
    }
    describe_window(w);
    XMapWindow(dpy, w.window);
    WIN_ogl_window_set_style(&w, w.style);
    wait_for_map(w.window);
    glXMakeCurrent(dpy, w.window, context);
    // Made on the screen's root, so that a window destroyed from outside while it was being made leaves no
    // cursor behind that never came to be (freeing that one at shutdown would be an X error that ends us).
    w.null_cursor = LIN_create_null_cursor(dpy, root);
    return true;
}

static void x11_destroy_window(WIN_ogl_window& w)
{
    XFreeCursor(dpy, w.null_cursor);
    if (glXGetCurrentContext() == w.context)
        glXMakeCurrent(dpy, None, nullptr);
    glXDestroyContext(dpy, static_cast<GLXContext>(w.context));
    {
        UTL_lock_guard held(s_window_lists_lock);
        s_live_windows.erase(std::remove(s_live_windows.begin(), s_live_windows.end(), w.window),
                             s_live_windows.end());
        s_lost_windows.erase(std::remove(s_lost_windows.begin(), s_lost_windows.end(), w.window),
                             s_lost_windows.end());
    }
    // Our own destroy is no close request when its DestroyNotify comes back.
    if (!listed(s_destroyed_windows, w.window))
        s_destroyed_windows.push_back(w.window);
    XDestroyWindow(dpy, w.window);
    XFlush(dpy);
}

// ---------------------------------------------------------------------------------------------------
// Window operations

static void x11_make_current(WIN_ogl_window& w)
{
    if (is_lost(w.window))
        let_go_of(w.window);
    else
        glXMakeCurrent(dpy, w.window, static_cast<GLXContext>(w.context));
}

static void x11_swap(WIN_ogl_window& w)
{
    if (is_lost(w.window))
        let_go_of(w.window);
    else
        glXSwapBuffers(dpy, w.window);
}

static void x11_set_size(WIN_ogl_window& w, int width, int height)
{
    XResizeWindow(dpy, w.window, static_cast<unsigned>(width), static_cast<unsigned>(height));
}

static void x11_move_resize(WIN_ogl_window& w, int x, int y, int width, int height)
{
    XMoveResizeWindow(dpy, w.window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
}

static void x11_request_fullscreen(WIN_ogl_window& w, bool on)
{
    XEvent event;
    std::memset(&event, 0, sizeof(event));
    event.xclient.type = ClientMessage;
    event.xclient.window = w.window;
    event.xclient.message_type = atom("_NET_WM_STATE");
    event.xclient.format = 32;
    event.xclient.data.l[0] = on ? 1 : 0;
    event.xclient.data.l[1] = static_cast<long>(atom("_NET_WM_STATE_FULLSCREEN"));
    XSendEvent(dpy, RootWindow(dpy, DefaultScreen(dpy)), False,
               SubstructureNotifyMask | SubstructureRedirectMask, &event);
}

static void x11_set_vsync(WIN_ogl_window& w, int interval)
{
    using ext_swap = void (*)(Display*, GLXDrawable, int);
    using sgi_swap = int (*)(int);
    auto ext = reinterpret_cast<ext_swap>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
    auto sgi = reinterpret_cast<sgi_swap>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalSGI")));
    const char* extensions = glXQueryExtensionsString(dpy, DefaultScreen(dpy));
    if (extensions != nullptr && std::strstr(extensions, "GLX_EXT_swap_control") && ext != nullptr)
    {
        ext(dpy, w.window, interval);
        return;
    }
    if (extensions != nullptr && std::strstr(extensions, "GLX_SGI_swap_control") && sgi != nullptr)
    {
        const int error = sgi(interval);
        if (error != 0)
            std::printf("WARNING: unable to set v-sync; glXSwapIntervalSGI returned the error %d.\n", error);
        else
            std::printf("WARNING: had to use SGI vsync function.\n");
        return;
    }
    std::printf("WARNING: could not set vsync - this machine's video drivers do not support the extension "
                "glXSwapIntervalSGI.\n");
}

static void x11_warp_pointer(WIN_ogl_window& w, int x, int y)
{
    XWarpPointer(dpy, None, w.window, 0, 0, 0, 0, x, y);
}

static void x11_set_cursor_hidden(WIN_ogl_window& w, bool hidden)
{
    if (hidden)
        XDefineCursor(dpy, w.window, w.null_cursor);
    else
        XUndefineCursor(dpy, w.window);
}

static WIN_ogl_context* x11_create_worker_context(WIN_ogl_window& w)
{
    if (pixel_format == nullptr)
        return nullptr;
    GLXContext context = glXCreateContext(dpy, pixel_format, static_cast<GLXContext>(w.context), True);
    if (context == nullptr)
        std::fputs("glXCreateContext failed.\n", stdout);
    return reinterpret_cast<WIN_ogl_context*>(context);
}

static bool x11_attach_worker_context(WIN_ogl_context* context)
{
    auto config_of = reinterpret_cast<PFNGLXGETFBCONFIGFROMVISUALSGIXPROC>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXGetFBConfigFromVisualSGIX")));
    auto create_pbuffer = reinterpret_cast<PFNGLXCREATEGLXPBUFFERSGIXPROC>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateGLXPbufferSGIX")));
    if (config_of == nullptr || create_pbuffer == nullptr)
    {
        std::fputs("No pbuffer extension found - using main window.\n", stdout);
        return false;
    }
    GLXFBConfigSGIX config = config_of(dpy, pixel_format);
    if (config == nullptr)
    {
        std::fputs("Unable to get config from visual.  Using main window.\n", stdout);
        return false;
    }
    int attributes[] = {None};
    GLXPbufferSGIX pbuffer = create_pbuffer(dpy, config, 64, 64, attributes);
    if (pbuffer == 0)
    {
        std::fputs("Unable to build pbuffer.\n", stdout);
        return false;
    }
    return glXMakeCurrent(dpy, pbuffer, reinterpret_cast<GLXContext>(context)) == True;
}

static void* x11_get_proc(const char* name)
{
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

static const char* x11_client_extensions()
{
    const char* text = dpy != nullptr ? glXGetClientString(dpy, GLX_EXTENSIONS) : nullptr;
    return text != nullptr ? text : "";
}

static void x11_release_keyboard()
{
    if (dpy != nullptr)
        XUngrabKeyboard(dpy, CurrentTime);
}

// Xlib keeps one handler of errors for the whole process, and a toolkit that starts sets its own, which
// ends the program on any error it did not expect: left in place, the loss of our window would end the
// program there instead of as by its close box. The toolkit's own requests rely on it while it runs.
static void x11_toolkit_handles_errors(bool toolkit_runs)
{
    if (dpy == nullptr)
        return;
    if (toolkit_runs)
    {
        if (s_toolkit_error_handler != nullptr)
            XSetErrorHandler(s_toolkit_error_handler);
        return;
    }
    const XErrorHandler previous = XSetErrorHandler(x11_error_handler);
    if (previous != x11_error_handler)
        s_toolkit_error_handler = previous;
}

// ---------------------------------------------------------------------------------------------------
// Events

Bool LIN_handlewin(Display*, XEvent*, XPointer)
{
    return True;
}

// The input method's look-up of a key-down; `buffer` holds the text.
static WIN_im_lookup look_up_text(XKeyEvent& key, char* buffer, int size)
{
    WIN_im_lookup lookup;
    if (xic == nullptr)
        return lookup;
    KeySym keysym = NoSymbol;
    Status status = 0;
    const int length = Xutf8LookupString(xic, &key, buffer, size, &keysym, &status);
    lookup.text = buffer;
    lookup.text_size = length > 0 ? static_cast<size_t>(length) : 0;
    lookup.keysym = static_cast<uint32_t>(keysym);
    if (status == XLookupChars)
        lookup.result = WIN_im_result::chars;
    else if (status == XLookupKeySym)
        lookup.result = WIN_im_result::keysym;
    else if (status == XLookupBoth)
        lookup.result = WIN_im_result::both;
    return lookup;
}

static void read_key(XEvent& x, WIN_event& event, char* buffer, int size)
{
    XKeyEvent& key = x.xkey;
    event.type = x.type == KeyPress ? WIN_event_type::key_press : WIN_event_type::key_release;
    event.keysym0 = static_cast<uint32_t>(XLookupKeysym(&key, 0));
    event.keysym1 = static_cast<uint32_t>(XLookupKeysym(&key, 1));
    event.keysym_has_name = XKeysymToString(event.keysym0) != nullptr;
    event.state = key.state;
    if (x.type == KeyPress)
        event.im = look_up_text(key, buffer, size);
}

static void read_client_message(const XClientMessageEvent& message, WIN_event& event)
{
    if (message.message_type == atom("WM_PROTOCOLS") &&
        static_cast<Atom>(message.data.l[0]) == atom("WM_DELETE_WINDOW"))
        event.type = WIN_event_type::close_request;
}

void LIN_handleevt(XEvent* x)
{
    WIN_event event;
    event.window = x->xany.window;
    event.native_type = x->type;
    char text[40];
    switch (x->type)
    {
    case KeyPress:
    case KeyRelease:
        read_key(*x, event, text, sizeof(text));
        break;
    case ButtonPress:
    case ButtonRelease:
        event.type = x->type == ButtonPress ? WIN_event_type::button_press : WIN_event_type::button_release;
        event.button = x->xbutton.button;
        event.x = x->xbutton.x;
        event.y = x->xbutton.y;
        break;
    case MotionNotify:
        event.type = WIN_event_type::motion;
        event.x = x->xmotion.x;
        event.y = x->xmotion.y;
        break;
    case VisibilityNotify:
        event.type = WIN_event_type::visibility;
        break;
    case ConfigureNotify:
        event.type = WIN_event_type::configure;
        event.window = x->xconfigure.window;
        event.width = x->xconfigure.width;
        event.height = x->xconfigure.height;
        break;
    case ClientMessage:
        read_client_message(x->xclient, event);
        break;
    case DestroyNotify:
        // Our window destroyed from outside: it is closed, as if its close box had been used.
        if (x->xdestroywindow.window == x->xany.window && !listed(s_destroyed_windows, x->xany.window))
        {
            s_destroyed_windows.push_back(x->xany.window);
            mark_lost(x->xany.window);
            let_go_of(x->xany.window);
            event.type = WIN_event_type::close_request;
        }
        break;
    case CreateNotify:
    case UnmapNotify:
    case MapNotify:
    case ReparentNotify:
    case MappingNotify:
        break;
    default:
        event.type = WIN_event_type::unknown;
        break;
    }
    WIN_dispatch_event(event);
}

static void x11_drain_events()
{
    if (dpy == nullptr)
        return;
    XEvent event;
    while (XCheckIfEvent(dpy, &event, LIN_handlewin, nullptr))
        LIN_handleevt(&event);
}

const WIN_platform_ops& WIN_x11_platform()
{
    static const WIN_platform_ops ops{
        x11_open_display,
        x11_display_open,
        x11_create_window,
        x11_destroy_window,
        x11_make_current,
        x11_swap,
        x11_set_size,
        x11_move_resize,
        x11_request_fullscreen,
        x11_set_vsync,
        x11_warp_pointer,
        x11_set_cursor_hidden,
        x11_flush,
        x11_screen_size,
        x11_connection_fd,
        x11_drain_events,
        x11_create_worker_context,
        x11_attach_worker_context,
        x11_get_proc,
        x11_client_extensions,
        x11_release_keyboard,
        x11_toolkit_handles_errors,
    };
    return ops;
}
