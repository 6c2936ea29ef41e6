/*
 * Loads the GTK library at run time into a table of function pointers and runs its file and folder
 * dialogs, with the legacy in-program browser as the folder chooser's fallback. load_gtk fills
 * `s_gtk` once through the symbol table. GTK_init then starts the toolkit under the error scope
 * and puts the process locale back. Each chooser wraps its dialog in the error and language
 * scopes, runs it modally and drains pending events around its destruction. The library handle,
 * the started flag and the entry points are shared by every call, and GTK_use_libraries resets all
 * three together.
 */
#include "core/ui/win_choosers.h"

#include "core/files/FILE_list.h"
#include "core/files/UTL_lang.h"
#include "core/legacy_widgets/lin_chooser.h"
#include "core/types/hl_globals.h"
#include "external/WIN/WIN_dynlib.h"
#include "external/WIN/WIN_window.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

// Id of the legacy open window handed to the in-program folder browser.
static const int k_legacy_open_window = 999;
// Response ids bound to the dialog's two buttons in new_dialog; dialog_run's result is compared
// with the accept id alone.
static const int k_response_accept = -3;
static const int k_response_cancel = -6;

// The toolkit's entry points, in the C types the toolkit documents (gboolean is int, widgets are opaque).
struct gtk_entry_points
{
    // Each member is null until load_gtk succeeds, and again after GTK_use_libraries.
    int (*init_check)(int* argc, char*** argv);
    // Variadic like the toolkit's own: pairs of button text and response id, ended by a null
    // pointer, as new_dialog passes them.
    void* (*file_chooser_dialog_new)(const char* title, void* parent, int action, const char* first_button,
                                     ...);
    int (*dialog_run)(void* dialog);
    char* (*file_chooser_get_filename)(void* chooser);
    GSList* (*file_chooser_get_filenames)(void* chooser);
    void (*g_free)(void* memory);
    void (*g_slist_free)(GSList* list);
    int (*events_pending)();
    int (*main_iteration)();
    void (*widget_destroy)(void* widget);
    // accepted_folder passes -1 as the length of a null-terminated name and nulls for the three
    // out-parameters.
    char* (*g_filename_to_utf8)(const char* name, long length, unsigned long* bytes_read,
                                unsigned long* bytes_written, void** error);
    int (*file_chooser_set_filename)(void* chooser, const char* name);
    void (*file_chooser_set_create_folders)(void* chooser, int on);
    void (*file_chooser_set_do_overwrite_confirmation)(void* chooser, int on);
    void (*file_chooser_set_select_multiple)(void* chooser, int on);
    void (*file_chooser_set_extra_widget)(void* chooser, void* widget);
    void* (*label_new)(const char* text);
};

// Zero-initialised as a static, so every entry point starts null.
static gtk_entry_points s_gtk;

// Turns the address of one function-pointer member into the slot the loader writes the resolved
// symbol through.
template <typename F> static void** slot(F* place)
{
    return reinterpret_cast<void**>(place);
}

// Each entry names an exported symbol and the `s_gtk` member it fills; all 17 entries carry the
// same true flag.
static const WIN_dynlib_symbol gtk_functions[] = {
    {"gtk_init_check", slot(&s_gtk.init_check), true},
    {"gtk_file_chooser_dialog_new", slot(&s_gtk.file_chooser_dialog_new), true},
    {"gtk_dialog_run", slot(&s_gtk.dialog_run), true},
    {"gtk_file_chooser_get_filename", slot(&s_gtk.file_chooser_get_filename), true},
    {"gtk_file_chooser_get_filenames", slot(&s_gtk.file_chooser_get_filenames), true},
    {"g_free", slot(&s_gtk.g_free), true},
    {"g_slist_free", slot(&s_gtk.g_slist_free), true},
    {"gtk_events_pending", slot(&s_gtk.events_pending), true},
    {"gtk_main_iteration", slot(&s_gtk.main_iteration), true},
    {"gtk_widget_destroy", slot(&s_gtk.widget_destroy), true},
    {"g_filename_to_utf8", slot(&s_gtk.g_filename_to_utf8), true},
    {"gtk_file_chooser_set_filename", slot(&s_gtk.file_chooser_set_filename), true},
    {"gtk_file_chooser_set_create_folders", slot(&s_gtk.file_chooser_set_create_folders), true},
    {"gtk_file_chooser_set_do_overwrite_confirmation",
     slot(&s_gtk.file_chooser_set_do_overwrite_confirmation), true},
    {"gtk_file_chooser_set_select_multiple", slot(&s_gtk.file_chooser_set_select_multiple), true},
    {"gtk_file_chooser_set_extra_widget", slot(&s_gtk.file_chooser_set_extra_widget), true},
    {"gtk_label_new", slot(&s_gtk.label_new), true},
};

// Tried in this order, GTK 3 before GTK 2; GTK_use_libraries replaces the list.
static std::vector<std::string> gtk_locations = {"libgtk-3.so.0", "libgtk-x11-2.0.so.0"};
// Non-null once a load succeeded, which is the sign that `s_gtk` is filled.
static void* s_gtk_library = nullptr;
// Set only by a successful start in GTK_init and cleared only by GTK_use_libraries.
static bool gtk_initialized = false;

// A library that is already loaded is kept. The c_str pointers stay valid because gtk_locations
// does not change while `names` lives.
static bool load_gtk()
{
    if (s_gtk_library != nullptr)
        return true;
    std::vector<const char*> names;
    for (const std::string& name : gtk_locations)
        names.push_back(name.c_str());
    // The sizeof ratio gives the entry count, 17 here.
    s_gtk_library = WIN_load_library(names.data(), names.size(), gtk_functions,
                                     sizeof(gtk_functions) / sizeof(gtk_functions[0]));
    return s_gtk_library != nullptr;
}

// ---- The dialogs' language ----

// The country whose UTF-8 locale each language prefers, by `lang_index_t`.
static const char* const k_language_countries[LANG_COUNT] = {"US", "FR", "DE", "RU", "IT", "ES", "PT", "JP"};

WIN_chooser_locale WIN_chooser_locale_for(int lang, const std::function<bool(const std::string&)>& installed)
{
    // Negative or too large indices fall back to English, so both table lookups below stay in
    // bounds.
    if (lang < LANG_ENGLISH || lang >= LANG_COUNT)
        lang = LANG_ENGLISH;
    WIN_chooser_locale chosen;
    chosen.language = kLangInfo[lang].code;
    // For index 1 with a language code "fr", this gives "fr_FR.UTF-8".
    const std::string own = chosen.language + "_" + k_language_countries[lang] + ".UTF-8";
    // The language's own locale is tried first, then the generic UTF-8 one. The first accepted
    // wins; if neither is accepted, messages_locale stays empty.
    for (const std::string& candidate : {own, std::string("C.UTF-8")})
        if (installed(candidate))
        {
            chosen.messages_locale = candidate;
            break;
        }
    return chosen;
}

// Probes by building a throwaway locale object for the message category only, which leaves the
// process's locale untouched.
bool WIN_messages_locale_installed(const std::string& name)
{
    locale_t probe = newlocale(LC_MESSAGES_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (probe == static_cast<locale_t>(nullptr))
        return false;
    // The object exists only for the test; freeing it keeps repeated probes from leaking.
    freelocale(probe);
    return true;
}

// Sets the chooser's locale of the program's language for the life of one dialog, then puts back the
// environment's LANGUAGE and the message locale as they were.
class chooser_language_scope
{
public:
    // Saves the current message locale ("C" when the query fails) and whether LANGUAGE existed, so
    // the destructor can tell an absent variable from an empty one.
    chooser_language_scope()
    {
        const char* messages = setlocale(LC_MESSAGES, nullptr);
        m_messages = messages != nullptr ? messages : "C";
        const char* language = getenv("LANGUAGE");
        m_had_language = language != nullptr;
        if (m_had_language)
            m_language = language;
        const WIN_chooser_locale wanted = WIN_chooser_locale_for(mnw.lang, WIN_messages_locale_installed);
        setenv("LANGUAGE", wanted.language.c_str(), 1);
        // Setting the category, even to what it was, makes the message catalogues look at LANGUAGE again.
        set_messages(wanted.messages_locale.empty() ? m_messages : wanted.messages_locale);
    }
    ~chooser_language_scope()
    {
        // Restores LANGUAGE before the category, because resetting the category is what makes the
        // catalogues read the restored LANGUAGE.
        if (m_had_language)
            setenv("LANGUAGE", m_language.c_str(), 1);
        else
            unsetenv("LANGUAGE");
        set_messages(m_messages);
    }
    // Not copyable: a copy's destructor would restore the settings a second time.
    chooser_language_scope(const chooser_language_scope&) = delete;
    chooser_language_scope& operator=(const chooser_language_scope&) = delete;

private:
    // setlocale leaves the category unchanged when it does not know the name.
    static void set_messages(const std::string& name) { setlocale(LC_MESSAGES, name.c_str()); }

    std::string m_messages, m_language;
    bool m_had_language = false;
};

// The toolkit's handler of window-system errors is in place only while the toolkit runs: left in place, an
// error on the program's own window (destroyed by another client) would end the program at once, with
// the toolkit's message and without its shutdown.
class toolkit_error_scope
{
public:
    // The constructor and destructor switch the handler on and off as a pair, so every return path
    // of a chooser removes it again.
    toolkit_error_scope() { WIN_toolkit_handles_x_errors(true); }
    ~toolkit_error_scope() { WIN_toolkit_handles_x_errors(false); }
    toolkit_error_scope(const toolkit_error_scope&) = delete;
    toolkit_error_scope& operator=(const toolkit_error_scope&) = delete;
};

// The toolkit sets the process locale from the environment when it starts; the program's texts and files
// need the C form of numbers, so the locale goes back to what it was.
static bool init_check_keeping_locale(int* argc, char*** argv)
{
    // The string setlocale returns can be overwritten by the next setlocale call, so it is copied
    // before the toolkit starts.
    const char* current = setlocale(LC_ALL, nullptr);
    const std::string saved = current != nullptr ? current : "C";
    const bool started = s_gtk.init_check(argc, argv) != 0;
    setlocale(LC_ALL, saved.c_str());
    return started;
}

// The library must be loaded before init_check can be reached through `s_gtk`; the error scope
// covers only the start.
bool GTK_init(int* argc, char*** argv)
{
    if (gtk_initialized)
        return true;
    if (!load_gtk())
        return false;
    // Static, writable storage, because the toolkit gets pointers into this vector and may
    // rearrange it while taking its options out.
    static char s_program_name[] = "installer";
    static char* s_default_argv[] = {s_program_name, nullptr};
    int default_argc = 1;
    char** default_argv = s_default_argv;
    // When only one of the pair is given, both defaults are used.
    const bool given = argc != nullptr && argv != nullptr;
    const toolkit_error_scope errors;
    // A failed start leaves gtk_initialized false, so the next call tries init_check again on the
    // library already loaded.
    if (init_check_keeping_locale(given ? argc : &default_argc, given ? argv : &default_argv))
        gtk_initialized = true;
    return gtk_initialized;
}

// Lets the toolkit finish what the dialog left queued, so that the dialog is gone before the program's own
// window draws again.
static void destroy_dialog(void* dialog)
{
    // Events are drained both before and after the destroy, so nothing the dialog or its
    // destruction queued is left for later.
    while (s_gtk.events_pending() != 0)
        s_gtk.main_iteration();
    s_gtk.widget_destroy(dialog);
    while (s_gtk.events_pending() != 0)
        s_gtk.main_iteration();
}

// `kind` goes straight in as the toolkit's chooser action. The cancel button uses the stock
// "gtk-cancel" label and the accept button the caller's text; the null ends the button list.
static void* new_dialog(WIN_get_file_path_t kind, const char* title, const char* accept_button)
{
    void* dialog = s_gtk.file_chooser_dialog_new(title, nullptr, kind, "gtk-cancel", k_response_cancel,
                                                 accept_button, k_response_accept, nullptr);
    if (dialog == nullptr)
        printf("File chooser dialog creation unsuccessfull.\n");
    return dialog;
}

// The accepted folder in UTF-8, in memory of the C library; null when there is none or it cannot be
// converted.
static char* accepted_folder(void* dialog)
{
    // The name is in the file system's encoding and belongs to the toolkit until g_free.
    char* name = s_gtk.file_chooser_get_filename(dialog);
    if (name == nullptr)
        return nullptr;
    char* copy = nullptr;
    // No error object is requested, so a failed conversion shows only as a null result.
    char* utf8 = s_gtk.g_filename_to_utf8(name, -1, nullptr, nullptr, nullptr);
    // The copy moves the text into C-library memory, so the caller can release it with free()
    // while both toolkit strings go to g_free.
    if (utf8 != nullptr)
        copy = strdup(utf8);
    // g_free accepts null, so a failed conversion is released the same way.
    s_gtk.g_free(utf8);
    s_gtk.g_free(name);
    return copy;
}

char* GTK_pick_folder(const char* title, const char* label, const char* accept_button,
                      const char* suggested_path)
{
    // Only checks the started flag. It does not start the toolkit itself, unlike WIN_pick_folder
    // and WIN_get_file_path_internal.
    if (!gtk_initialized)
    {
        printf("init_gtk must be called prior call to GTK_pick_folder.\n");
        return nullptr;
    }
    // The error handler goes in before the locale changes. Scope objects are destroyed in reverse
    // order, so the handler is removed after the locale is restored.
    const toolkit_error_scope errors;
    const chooser_language_scope language;
    void* dialog = new_dialog(WIN_FILE_FOLDER, title, accept_button);
    if (dialog == nullptr)
        return nullptr;
    // A rejected suggestion only prints a message; the dialog still runs.
    if (s_gtk.file_chooser_set_filename(dialog, suggested_path) == 0)
        printf("Problem setting default path.\n");
    void* label_widget = s_gtk.label_new(label);
    // A missing label only drops the caption; the dialog runs without the extra widget.
    if (label_widget != nullptr)
        s_gtk.file_chooser_set_extra_widget(dialog, label_widget);
    else
        printf("Problem creating new label.");
    char* chosen = nullptr;
    // Only the accept response reads an answer. Cancel or any other response leaves `chosen` null.
    if (s_gtk.dialog_run(dialog) == k_response_accept)
        chosen = accepted_folder(dialog);
    // Reached on every path once the dialog exists, cancel included.
    destroy_dialog(dialog);
    return chosen;
}

// A null suggestion starts the browser from an empty path. A zero result is taken as cancel;
// otherwise the edited path is copied into memory the caller releases with free().
static char* legacy_pick_folder(const char* suggested_path)
{
    std::string path = suggested_path != nullptr ? suggested_path : "";
    if (LIN_WIN_installer_folder_chooser(k_legacy_open_window, file_type_folder, &path) == 0)
        return nullptr;
    return strdup(path.c_str());
}

char* WIN_pick_folder(const char* title, const char* label, const char* accept_button,
                      const char* suggested_path)
{
    // GTK_init returns at once after the first success. Only a failure to load or start falls back
    // to the legacy browser, and a later successful start uses the toolkit again.
    if (GTK_init(nullptr, nullptr))
        return GTK_pick_folder(title, label, accept_button, suggested_path);
    return legacy_pick_folder(suggested_path);
}

void WIN_get_folder_path_to_open_or_save_to(const char* title, const char* accept_button, int,
                                            std::string* path)
{
    // No label and no suggested folder are passed.
    char* chosen = WIN_pick_folder(title, "", accept_button, "");
    if (chosen == nullptr)
        return;
    *path = chosen;
    // free() matches the strdup of both the toolkit path and the legacy path.
    free(chosen);
}

void GSList_to_vector(GSList* list, std::vector<std::string>* paths)
{
    // Each name is copied into the vector before g_free releases it. Null names are skipped but
    // still passed to g_free, which accepts null. The list itself is freed once, after all its
    // nodes.
    for (GSList* node = list; node != nullptr; node = node->next)
    {
        if (node->data != nullptr)
            paths->push_back(static_cast<const char*>(node->data));
        s_gtk.g_free(node->data);
    }
    if (list != nullptr)
        s_gtk.g_slist_free(list);
}

// The names the accepted dialog holds, appended to `*paths`; true when the user chose something.
static bool take_answer(void* dialog, bool multiple, std::vector<std::string>* paths)
{
    // With several files, success is judged by how much the vector grew, so names already in
    // `*paths` do not count.
    if (multiple)
    {
        const size_t before = paths->size();
        GSList_to_vector(s_gtk.file_chooser_get_filenames(dialog), paths);
        return paths->size() > before;
    }
    char* name = s_gtk.file_chooser_get_filename(dialog);
    if (name == nullptr)
        return false;
    // An empty name is still appended, but the result below reports it as no choice.
    paths->push_back(name);
    s_gtk.g_free(name);
    return !paths->back().empty();
}

bool WIN_get_file_path_internal(WIN_get_file_path_t kind, const char* title, const char* accept_button, int,
                                bool multiple, std::vector<std::string>* paths)
{
    // GTK_init's result is not used. The condition below decides, after loading has been attempted
    // here.
    GTK_init(nullptr, nullptr);
    const toolkit_error_scope errors;
    // The start is attempted again with null arguments, which gives the toolkit no command-line
    // options, and the locale is kept as before.
    if (s_gtk_library == nullptr || !init_check_keeping_locale(nullptr, nullptr))
    {
        printf("gtk_init_check failed to initilaize GTK+\n");
        return false;
    }
    const chooser_language_scope language;
    void* dialog = new_dialog(kind, title, accept_button);
    if (dialog == nullptr)
        return false;
    // Only the save dialog may create folders and asks before replacing an existing file.
    if (kind == WIN_FILE_SAVE)
    {
        s_gtk.file_chooser_set_create_folders(dialog, 1);
        s_gtk.file_chooser_set_do_overwrite_confirmation(dialog, 1);
    }
    if (multiple)
        s_gtk.file_chooser_set_select_multiple(dialog, 1);
    bool answer = false;
    // Only the accept response appends names; cancelling leaves `*paths` as it was.
    if (s_gtk.dialog_run(dialog) == k_response_accept)
        answer = take_answer(dialog, multiple, paths);
    destroy_dialog(dialog);
    return answer;
}

// The int is passed on unchanged and never read.
bool WIN_get_multi_file_path_from_user(const char* title, const char* accept_button, int unused,
                                       std::vector<std::string>* paths)
{
    return WIN_get_file_path_internal(WIN_FILE_OPEN, title, accept_button, unused, true, paths);
}

// Requires exactly one name, so a refused dialog or any other count leaves `*path` unchanged. A
// save dialog accepted with "a.txt" gives `chosen` size 1, and `*path` becomes "a.txt".
static void one_file(WIN_get_file_path_t kind, const char* title, const char* accept_button, int unused,
                     std::string* path)
{
    std::vector<std::string> chosen;
    if (WIN_get_file_path_internal(kind, title, accept_button, unused, false, &chosen) && chosen.size() == 1)
        *path = chosen[0];
}

void WIN_get_file_path_to_open(const char* title, const char* accept_button, int unused, std::string* path)
{
    one_file(WIN_FILE_OPEN, title, accept_button, unused, path);
}

void WIN_get_file_path_to_save_to(const char* title, const char* accept_button, int unused, std::string* path)
{
    one_file(WIN_FILE_SAVE, title, accept_button, unused, path);
}

// Resets all shared state together: the name list, the handle (unloaded first), the started flag
// and every entry point back to null. No pointer into the unloaded library remains callable.
void GTK_use_libraries(const std::vector<std::string>& names)
{
    gtk_locations = names;
    WIN_unload_library(s_gtk_library);
    s_gtk_library = nullptr;
    gtk_initialized = false;
    s_gtk = gtk_entry_points();
}
