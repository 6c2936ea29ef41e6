#pragma once

// What texture loading (TEX_load.cpp) shares with the texture object's own code (TEX_obj.cpp). Not for
// other callers.

// True when the thread layer is not running or the caller is the main thread.
bool TEX_on_main_thread();

// Counts a texture whose `loaded` changed from 0 to 1.
void TEX_count_loaded();

// Moves TEX_obj::content_generation on: a load ended and its texture's pixels may differ.
void TEX_note_content_changed();

// Hands a GL name to the main thread for deletion (the kill queue, which must exist). Any thread.
void TEX_queue_kill(unsigned name);
