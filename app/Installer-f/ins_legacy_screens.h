#pragma once

#include "core/engine/ins_screens.h"

#include <string>

// The questions as screens of the legacy UI: each opens its own legacy window, draws itself every frame and
// runs frames of the main loop (MACIBM_event_proc_once) until one of its buttons is clicked, which makes the
// main window current again and gives the button's answer, or until something else makes another window
// current, which gives 3. The wizard stands still meanwhile.
class ins_legacy_screens : public ins_screens_class
{
public:
    int select_alert(const std::string& path, int removing) override;
    int abort_alert(const std::string& message, const std::string& label_a, const std::string& note_a,
                    const std::string& label_b, const std::string& note_b) override;
};
