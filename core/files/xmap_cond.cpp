/*
 * Tracks nested IF/ELSE/ENDIF directives in text read through an xmap_class by keeping one int
 * state per open block on m_stack, with the file's own ACTIVE entry at the bottom. scan_more
 * drives everything: it matches directive words at the cursor and lets open_block, handle_else and
 * handle_endif push, change or pop states. Conditions are read by evaluate_condition and
 * get_conditional. Misplaced directives are reported and leave the stack unchanged.
 */
#include "core/files/xmap_cond.h"

#include <string>

conditional_scanner::conditional_scanner(xmap_class* reader, const conditional_t* variables)
    : m_reader(reader), m_variables(variables), m_stack{ACTIVE}
{
    scan_more();
}

void conditional_scanner::report(const char* message) const
{
    xmap_xer_write(std::string(message) + "\n", false);
    m_reader->TXT_xer_line();
}

int conditional_scanner::get_conditional(bool negate)
{
    // The walk stops at the entry with a null name, or at once for a null table, in which case
    // every name is unknown. With negate, a value of 0 gives 1 and a value of 1 gives 0.
    for (const conditional_t* entry = m_variables; entry != nullptr && entry->name != nullptr; ++entry)
        if (m_reader->TXT_str_scan_match(entry->name, 1, 0))
            return negate ? 1 - entry->value : entry->value;
    // An unknown name gives 1 whether or not NOT was given, so the condition counts as true.
    report("ERROR: unknown variable for IF statement.");
    // The unknown name belongs to the directive, not to the data.
    xmap_class& reader = *m_reader;
    while (reader.cursor < reader.end && !xmap_is_word_end(*reader.cursor))
        ++reader.cursor;
    return 1;
}

// After "IF" (and after "ELSE IF"): an optional NOT, then the variable.
int conditional_scanner::evaluate_condition()
{
    const bool negate = m_reader->TXT_str_scan_match("NOT", 0, 0) != 0;
    return get_conditional(negate);
}

void conditional_scanner::open_block()
{
    const int value = evaluate_condition();
    // The condition is read even inside an inactive block so that its words are consumed; its
    // value is then ignored and the new block stays closed.
    if (!innermost_active())
        m_stack.push_back(PARENT_INACTIVE);
    else
        m_stack.push_back(value != 0 ? ACTIVE : IF_FALSE);
}

void conditional_scanner::handle_else()
{
    if (m_stack.size() == 1)
    {
        report("WARNING: ELSE statement is not inside an IF statement.");
        return;
    }
    int& state = m_stack.back();
    if (state == ELSE_ACTIVE || state == ELSE_SKIPPED)
    {
        report("WARNING: more than one ELSE statement for an IF statement.");
        return;
    }
    if (m_reader->TXT_str_scan_match("IF", 0, 0))
    {
        const int value = evaluate_condition();
        // Once a branch of the block was taken, no later branch may be: the block stays closed.
        if (state == ACTIVE)
            state = PARENT_INACTIVE;
        else if (state == IF_FALSE)
            state = value != 0 ? ACTIVE : IF_FALSE;
        return;
    }
    // For a plain ELSE, multiplying by -2 turns ACTIVE (1) into ELSE_SKIPPED (-2) and IF_FALSE
    // (-1) into ELSE_ACTIVE (2).
    state = state == PARENT_INACTIVE ? ELSE_SKIPPED : state * -2;
}

void conditional_scanner::handle_endif()
{
    if (m_stack.size() == 1)
    {
        report("WARNING: ENDIF in file is not matched by an IF statement.");
        return;
    }
    m_stack.pop_back();
    m_reader->TXT_str_scan_eoln(nullptr);
}

void conditional_scanner::scan_more()
{
    xmap_class& reader = *m_reader;
    while (reader.cursor < reader.end)
    {
        // Directives are handled inside inactive blocks too, so the nesting depth stays right.
        // Other text makes the method return when the branch is active, and is skipped to the line
        // end when it is not.
        if (reader.TXT_str_scan_match("IF", 0, 0))
            open_block();
        else if (reader.TXT_str_scan_match("ELSE", 1, 0))
            handle_else();
        else if (reader.TXT_str_scan_match("ENDIF", 1, 0))
            handle_endif();
        else if (innermost_active())
            return;
        else
            reader.TXT_str_scan_eoln(nullptr);
    }
}
