#pragma once

#include "core/files/xmap.h"

#include <vector>

// Conditional sections for any line-oriented text format read with `xmap_class`:
//
//   IF [NOT] name        lines kept when the variable is non-zero (zero with NOT)
//   ELSE [IF [NOT] name] the other branch, optionally with its own condition
//   ENDIF
//
// The format's reader scans its own lines and calls `scan_more` after each one; `scan_more` consumes
// directive lines and the lines of inactive branches and stops on the next text of an active branch.
// Unknown variables and misplaced ELSE or ENDIF words are reported in the log file and otherwise
// ignored. Directive words are upper case and compared exactly.

// One variable of the table; the table ends with an entry whose name is null.
struct conditional_t
{
    const char* name;
    int value; // non-zero counts as true
};

// Neither the reader nor the table is owned; both must outlive the scanner. One thread at a time.
class conditional_scanner
{
public:
    // Stores both and runs `scan_more` once, so the reader stands on the first active line.
    conditional_scanner(xmap_class* reader, const conditional_t* variables);

    // Returns with the reader's cursor on text of an active branch, or at the end of the data.
    void scan_more();

    // The value of the variable named at the cursor (1 minus it with `negate`). A name missing from the
    // table is reported in the log and gives 1.
    int get_conditional(bool negate);

private:
    // Block states, innermost last; the bottom entry is the file itself.
    enum : int
    {
        ELSE_SKIPPED = -2, // ELSE branch after a taken branch, or inside an inactive block
        IF_FALSE = -1,     // condition false; a later ELSE may still become active
        PARENT_INACTIVE = 0,
        ACTIVE = 1,
        ELSE_ACTIVE = 2
    };

    xmap_class* m_reader;
    const conditional_t* m_variables;
    std::vector<int> m_stack;

    bool innermost_active() const { return m_stack.back() > 0; }
    int evaluate_condition();
    void open_block();
    void handle_else();
    void handle_endif();
    void report(const char* message) const;
};
