#pragma once

// The user's own choice about usage data, as the installer's preference file keeps it under the key
// "_send_analytics" (0 or 1). It lives down here so that the preference code, the licence step and the
// analytics start-up all reach it: the preference reader stores what the file holds, the licence step
// stores what the user ticks, and the preference writer writes the key only once a choice was made.
//
// Any thread; the value is read and written atomically.

// No choice has been made (the file has no key and the user has not touched the box).
static constexpr int UTL_ANALYTICS_NO_CHOICE = -1;

// UTL_ANALYTICS_NO_CHOICE, 0 (the user opted out) or 1 (the user allows usage data).
int UTL_analytics_choice();

// Stores a choice: 0 for 0, 1 for any other value.
void UTL_set_analytics_choice(int allowed);

// Forgets the choice (back to UTL_ANALYTICS_NO_CHOICE); for tests and a fresh preference read.
void UTL_clear_analytics_choice();
