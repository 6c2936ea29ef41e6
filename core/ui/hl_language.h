#pragma once

// The program's language and what follows from a change of it. The alert box's language choice, the
// preferences window and start-up all come here, so it sits below each of them.

// Makes the language in `mnw.lang` active: English removes any loaded translations
// (UTL_translate_clear), any other language loads its table (UTL_translate_load). Start-up calls it once the
// language is settled; later changes go through MACIBM_change_language. Main thread.
void MACIBM_setupforlang();

// What a change of language does with the translation tables.
enum lang_tables_t
{
    // Left as they are: start-up makes its settled language active afterwards (MACIBM_setupforlang).
    LANG_TABLES_KEPT,
    // As MACIBM_setupforlang: English empties them quietly, another language loads its table.
    LANG_TABLES_SWITCHED,
    // The language's table is loaded with its announcement in the log, English's too (UTL_translate_load).
    LANG_TABLES_LOADED
};

// Makes `lang` (a row of `kLangInfo`, core/files/UTL_lang.h) the program's language: sets `mnw.lang`,
// which has the frame load the language's picture sheet at its end (MACIBM_post_event_proc,
// core/ui/hl_frame.h), and treats the translation tables as `tables` says. Fonts are not made again: a font
// keeps the width of the language it was made under (the Russian condensing is read when its faces load,
// core/OGL/OGL_font.cpp). The only writer of the language after start-up. Main thread.
void MACIBM_change_language(int lang, lang_tables_t tables);
