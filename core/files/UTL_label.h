#pragma once

#include <string>

// Splits a legacy UI label "main|second{help" into its three parts. One blank on each side of every
// "|" and "{" is dropped first (a second blank stays). The main text runs to the last "|" (to the last
// "{" when there is no "|"; the whole label when there is neither); the second text lies between the
// last "|" and the last "{" (empty without a "|" or when that "|" follows the last "{"); the help text
// follows the last "{" (empty without one). Any thread; the outputs must be valid.
void BTN_expand_label(std::string label, std::string* text, std::string* tip, std::string* help);
