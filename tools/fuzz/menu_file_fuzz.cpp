// libFuzzer harness: the menu file reader over any file contents behind a valid header, in a private
// folder. Whatever the file holds, the menu table keeps its slots, no slot gets more items than a menu may
// hold, titles stay within their length, and every parent names a slot and an item place of the table; the
// items read can then be renamed and removed again.
#include "core/files/UTL_lang.h"
#include "core/types/hl_globals.h"
#include "core/legacy_widgets/mbar.h"
#include "tools/fuzz/fuzz_support.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

static const std::string& menu_folder()
{
    static const std::string folder = []
    {
        fuzz_quiet_warnings();
        const std::string root = fuzz_scratch_folder();
        const std::string menus = root + "menus/";
        const std::string language = menus + UTL_lang_get_folder(mnw.lang);
        if (mkdir(menus.c_str(), 0700) != 0 || mkdir(language.c_str(), 0700) != 0)
            abort();
        return root;
    }();
    return folder;
}

static void check_table()
{
    if (mbar.menus.size() != static_cast<size_t>(MBAR_SLOTS))
        abort();
    for (const mbar_class::menu_struct& menu : mbar.menus)
    {
        if (menu.items.size() > static_cast<size_t>(MBAR_MAX_ITEMS) ||
            menu.title.size() > static_cast<size_t>(MBAR_TITLE_MAX))
            abort();
        if (menu.parent < -1 || menu.parent >= MBAR_SLOTS || menu.parent_item < -1 ||
            menu.parent_item >= MBAR_MAX_ITEMS)
            abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = menu_folder();
    const std::string path = folder + "menus/" + UTL_lang_get_folder(mnw.lang) + "menu.txt";
    // The header is given, so that every input reaches the menus; the input's own bytes follow it.
    std::string file = "I\n1\n";
    file.append(reinterpret_cast<const char*>(data), size);
    fuzz_write_file(path, reinterpret_cast<const uint8_t*>(file.data()), file.size());
    mbar.mbar_nuke_menus(1);
    mbar.mbar_read_menus(folder, "menu.txt");
    check_table();
    for (int slot = 0; slot < MBAR_POPUP; ++slot)
    {
        const int count = static_cast<int>(mbar.menus[static_cast<size_t>(slot)].items.size());
        if (count == 0)
            continue;
        mbar.mbar_rename_menu_item(slot, count - 1, "renamed");
        mbar.mbar_remove_menu_item(slot, 0);
        if (static_cast<int>(mbar.menus[static_cast<size_t>(slot)].items.size()) != count - 1)
            abort();
    }
    check_table();
    mbar.mbar_nuke_menus(1);
    return 0;
}
