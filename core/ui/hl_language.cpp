/*
 * Sets the program's language in `mnw.lang` and switches the translation tables: English clears
 * them, another language loads its table, or a load is forced.
 */
#include "core/ui/hl_language.h"

#include "core/files/FILE_translation.h"
#include "core/files/UTL_lang.h"
#include "core/files/UTL_translate.h"
#include "core/types/hl_globals.h"

void MACIBM_setupforlang()
{
    if (mnw.lang != LANG_ENGLISH)
        UTL_translate_load(mnw.lang);
    else
        UTL_translate_clear();
}

void MACIBM_change_language(int lang, lang_tables_t tables)
{
    mnw.lang = lang;
    if (tables == LANG_TABLES_SWITCHED)
        MACIBM_setupforlang();
    else if (tables == LANG_TABLES_LOADED)
        UTL_translate_load(lang);
}
