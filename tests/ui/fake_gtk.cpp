/*
 * Fakes the toolkit's C entry points so choosers can be tested without a display. Each call
 * appends one line to the call log in the shared state and answers from the script a test put
 * there; tests reach that state through fake_gtk_state_of. Strings and list nodes handed out are
 * counted, so a test can check that each string came back through g_free and each list through
 * g_slist_free. Making and running a dialog also log the language settings in force at that
 * moment. gtk_dialog_run and gtk_widget_destroy refill the countdown that gtk_events_pending then
 * spends.
 */
#include "tests/ui/fake_gtk.h"

#include <clocale>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

static fake_gtk_state s_state;
static int s_dialog, s_label; // their addresses are the widgets
// The number of further gtk_events_pending calls that answer 1. It starts at 0, so before any
// dialog run or destroy no events are pending.
static int s_pending_left = 0;

extern "C" fake_gtk_state* fake_gtk_state_of()
{
    return &s_state;
}

static void record(const std::string& line)
{
    s_state.calls.push_back(line);
}

// Copies the text with strdup and remembers the pointer, so g_free can tell its own memory from
// any other.
static char* hand_out(const std::string& text)
{
    char* memory = strdup(text.c_str());
    s_state.outstanding.insert(memory);
    return memory;
}

static void note_language()
{
    const char* language = getenv("LANGUAGE");
    const char* messages = setlocale(LC_MESSAGES, nullptr);
    s_state.languages_seen.push_back(std::string(language != nullptr ? language : "(unset)") + " " +
                                     (messages != nullptr ? messages : "(null)"));
}

static std::string widget_name(const void* widget)
{
    if (widget == &s_dialog)
        return "dialog";
    // Any other pointer, null included, is logged as "unknown".
    return widget == &s_label ? "label" : "unknown";
}

// Only the two fields callers walk, in the order data then next.
struct GSList
{
    void* data;
    GSList* next;
};

extern "C"
{
    int gtk_init_check(int* argc, char*** argv)
    {
        std::string line = "gtk_init_check";
        if (argc != nullptr && argv != nullptr)
            for (int i = 0; i < *argc; ++i)
                line += std::string(" ") + (*argv)[i];
        record(line);
        if (s_state.script.init_sets_locale)
            setlocale(LC_ALL, "C.UTF-8");
        // The locale is set before the failure check, so failed calls set it too. For example,
        // init_failures = 2 makes the first two calls answer 0 and the third answer 1.
        if (s_state.script.init_failures > 0)
        {
            --s_state.script.init_failures;
            return 0;
        }
        return 1;
    }

    void* gtk_file_chooser_dialog_new(const char* title, void* parent, int action, const char* first_button,
                                      ...)
    {
        std::string line = std::string("gtk_file_chooser_dialog_new ") + title +
                           " parent=" + (parent == nullptr ? "null" : "set") +
                           " action=" + std::to_string(action);
        va_list args;
        va_start(args, first_button);
        // Buttons arrive as (text, response) pairs ended by a null text, and each pair is logged
        // as " text=response".
        for (const char* text = first_button; text != nullptr; text = va_arg(args, const char*))
            line += std::string(" ") + text + "=" + std::to_string(va_arg(args, int));
        va_end(args);
        record(line);
        note_language();
        return s_state.script.no_dialog ? nullptr : &s_dialog;
    }

    int gtk_dialog_run(void* dialog)
    {
        record("gtk_dialog_run " + widget_name(dialog));
        note_language();
        // Each run refills the countdown: with pending_events 2, the next two gtk_events_pending
        // calls answer 1 and the third answers 0.
        s_pending_left = s_state.script.pending_events;
        return s_state.script.response;
    }

    char* gtk_file_chooser_get_filename(void* chooser)
    {
        record("gtk_file_chooser_get_filename " + widget_name(chooser));
        return s_state.script.has_filename ? hand_out(s_state.script.filename) : nullptr;
    }

    GSList* gtk_file_chooser_get_filenames(void* chooser)
    {
        record("gtk_file_chooser_get_filenames " + widget_name(chooser));
        GSList* head = nullptr;
        // Walking the names backwards and prepending each one leaves the list in the script's
        // order. An empty script gives a null list and no count.
        for (auto name = s_state.script.filenames.rbegin(); name != s_state.script.filenames.rend(); ++name)
            head = new GSList{hand_out(*name), head};
        if (head != nullptr)
            ++s_state.lists_outstanding;
        return head;
    }

    void g_free(void* memory)
    {
        if (memory == nullptr)
            return;
        // Memory that was not handed out is logged before it is freed anyway.
        if (s_state.outstanding.erase(memory) == 0)
            record("g_free of memory not handed out");
        free(memory);
    }

    void g_slist_free(GSList* list)
    {
        record("g_slist_free");
        --s_state.lists_outstanding;
        while (list != nullptr)
        {
            GSList* next = list->next;
            delete list;
            list = next;
        }
    }

    int gtk_events_pending()
    {
        if (s_pending_left > 0)
        {
            --s_pending_left;
            return 1;
        }
        return 0;
    }

    int gtk_main_iteration()
    {
        record("gtk_main_iteration");
        return 0;
    }

    void gtk_widget_destroy(void* widget)
    {
        record("gtk_widget_destroy " + widget_name(widget));
        // Destroying refills the countdown as a run does, so the event loop pumped after a destroy
        // sees events pending again.
        s_pending_left = s_state.script.pending_events;
    }

    char* g_filename_to_utf8(const char* name, long length, unsigned long*, unsigned long*, void**)
    {
        record("g_filename_to_utf8 " + std::string(name) + " " + std::to_string(length));
        // The answer is the prefix followed by the name, for example "utf8:" + "/tmp/a" gives
        // "utf8:/tmp/a". The length is only logged.
        return s_state.script.utf8_fails ? nullptr : hand_out(s_state.utf8_prefix + name);
    }

    int gtk_file_chooser_set_filename(void* chooser, const char* name)
    {
        record("gtk_file_chooser_set_filename " + widget_name(chooser) + " " + name);
        return s_state.script.set_filename_fails ? 0 : 1;
    }

    void gtk_file_chooser_set_create_folders(void* chooser, int on)
    {
        record("gtk_file_chooser_set_create_folders " + widget_name(chooser) + " " + std::to_string(on));
    }

    void gtk_file_chooser_set_do_overwrite_confirmation(void* chooser, int on)
    {
        record("gtk_file_chooser_set_do_overwrite_confirmation " + widget_name(chooser) + " " +
               std::to_string(on));
    }

    void gtk_file_chooser_set_select_multiple(void* chooser, int on)
    {
        record("gtk_file_chooser_set_select_multiple " + widget_name(chooser) + " " + std::to_string(on));
    }

    void gtk_file_chooser_set_extra_widget(void* chooser, void* widget)
    {
        record("gtk_file_chooser_set_extra_widget " + widget_name(chooser) + " " + widget_name(widget));
    }

    void* gtk_label_new(const char* text)
    {
        record(std::string("gtk_label_new ") + text);
        return s_state.script.no_label ? nullptr : &s_label;
    }
}
