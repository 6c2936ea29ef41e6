#pragma once
// The stand-ins "libgtk-3.so.0" and "libgtk-x11-2.0.so.0" built from gtk_stub.cpp into
// <binary dir>/lib/gtk_stubs/: shared libraries that load but export none of the desktop toolkit's entry
// points. First on a program's library path they hide the installed toolkit, so the program's folder
// chooser falls back to its legacy browser and never shows a toolkit dialog.

// The folder that holds the two stand-ins.
#define NIM_GTK_STUB_FOLDER_NAME "gtk_stubs"

// The one symbol of a stand-in, so that it is a library with something in it; nothing calls it.
extern "C" int nim_gtk_stub_marker();
