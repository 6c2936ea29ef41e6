#pragma once

#include <functional>
#include <string>
#include <vector>

// The desktop's folder and file choosers, shown through the toolkit library GTK loaded at run time (GTK 3
// first, then GTK 2; the program never links it), with the legacy in-program folder browser
// (core/legacy_widgets/lin_chooser.h) as the folder chooser's fallback. The library is loaded by the first
// chooser that runs and stays loaded and started for the rest of the process. Every function runs on the
// main thread only and blocks until the user has answered: a toolkit dialog runs its own modal loop, in
// which the program's window gets no event processing; the legacy browser runs frames of the main loop.
// Starting the toolkit leaves the process locale as it was, so numbers in texts and files keep their C
// form. A toolkit dialog speaks the program's language (`mnw.lang`) where the system can: while it runs,
// the environment's LANGUAGE and the process's LC_MESSAGES are those WIN_chooser_locale_for gives, and both
// are put back when it ends; the environment is written on the main thread while no other thread reads it.
// The toolkit's handler of X errors is in place only while the toolkit starts or a dialog runs; when a
// chooser returns, the window layer's handler is again (WIN_toolkit_handles_x_errors).
// Messages go to standard output.

// A node of the toolkit's singly linked list, as the toolkit lays it out.
struct GSList
{
    void* data;
    GSList* next;
};

// How the toolkit's dialogs are run so that their own words (buttons, column heads, places) are in a
// language: the toolkit's message catalogues follow LANGUAGE, but only under a message locale other than
// "C".
struct WIN_chooser_locale
{
    std::string language;        // LANGUAGE while the dialog runs: the language's ISO 639-1 code
    std::string messages_locale; // LC_MESSAGES while the dialog runs; empty: left as it is
};

// The chooser's locale for language `lang` (`lang_index_t`; outside LANG_ENGLISH to LANG_JAPANESE,
// English): the language's code, and as message locale the first that `installed` accepts of the
// language's own UTF-8 locale and "C.UTF-8"; none of them: empty, and the dialog keeps the program's
// message locale, where a "C" locale leaves it in English. Any thread; calls only `installed`.
WIN_chooser_locale WIN_chooser_locale_for(int lang, const std::function<bool(const std::string&)>& installed);

// Whether the system can set locale `name` for the message category (an installed or built-in locale).
bool WIN_messages_locale_installed(const std::string& name);

// The dialog kinds; each selects the toolkit's file-chooser action of the same number.
typedef int WIN_get_file_path_t;
enum
{
    WIN_FILE_OPEN = 0,
    WIN_FILE_SAVE = 1,
    WIN_FILE_FOLDER = 2
};

// The folder chooser: the toolkit's folder dialog (GTK_pick_folder) when the toolkit starts, otherwise the
// legacy browser (window 999, folders) starting at `suggested_path`. Returns the chosen folder in memory
// that the caller releases with free(), or null when the user cancelled. The toolkit's answer is UTF-8
// without a trailing "/"; the legacy browser's ends in "/".
char* WIN_pick_folder(const char* title, const char* label, const char* accept_button,
                      const char* suggested_path);

// The toolkit's folder dialog alone, with `label` below the file list and the folder `suggested_path`
// preselected. Null after "init_gtk must be called prior call to GTK_pick_folder.\n" when the toolkit has
// not been started; null when the dialog cannot be made, when the user cancelled, or when the chosen name
// cannot be converted to UTF-8. Otherwise the chosen folder in UTF-8, released by the caller with free().
char* GTK_pick_folder(const char* title, const char* label, const char* accept_button,
                      const char* suggested_path);

// Loads and starts the toolkit unless it is started already; true when it is started. The argument count
// and vector (both must be given, or neither) are handed to the toolkit, which takes its own options out
// of them; without them it gets the one argument "installer". A library that loads but does not start
// stays loaded and is started again by the next call.
bool GTK_init(int* argc, char*** argv);

// The folder chooser of WIN_pick_folder without a label, starting nowhere in particular; a chosen folder
// replaces `*path`, which otherwise keeps its value. The int is not used.
void WIN_get_folder_path_to_open_or_save_to(const char* title, const char* accept_button, int,
                                            std::string* path);

// One file to open, or one file to save to (the dialog can make folders and asks before overwriting a
// file): the chosen file replaces `*path`, which otherwise keeps its value. The int is not used.
void WIN_get_file_path_to_open(const char* title, const char* accept_button, int, std::string* path);
void WIN_get_file_path_to_save_to(const char* title, const char* accept_button, int, std::string* path);

// Several files to open, appended to `*paths`; true when the user chose at least one. The int is not used.
bool WIN_get_multi_file_path_from_user(const char* title, const char* accept_button, int,
                                       std::vector<std::string>* paths);

// The common file dialog of `kind`, appending the chosen names to `*paths` as the file system spells them.
// True when the user accepted: with `multiple`, when at least one name was chosen; otherwise when the one
// chosen name is not empty. False after "gtk_init_check failed to initilaize GTK+\n" when the toolkit
// cannot be loaded or started, and false when the dialog cannot be made or the user cancelled.
bool WIN_get_file_path_internal(WIN_get_file_path_t kind, const char* title, const char* accept_button, int,
                                bool multiple, std::vector<std::string>* paths);

// Appends each name of `list` to `*paths`, releasing each name and then the list with the toolkit's
// release functions. Null appends nothing. Needs the toolkit loaded.
void GSList_to_vector(GSList* list, std::vector<std::string>* paths);

// Tests only: the library names tried from now on, in order, in place of the toolkit's; the library
// loaded so far is closed and the toolkit counts as not started, so the next chooser loads again.
void GTK_use_libraries(const std::vector<std::string>& names);
