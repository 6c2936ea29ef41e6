#pragma once

#include "core/GUI/GUI_widget.h"
#include "core/GUI/UTL_broadcaster.h"

#include <string>

class gui_controls_provider;

// A collapsible region without a header: its content shows while the control value the provider holds
// under the squisher's id is not 0, and is collapsed to a point at the squisher's bottom-left corner
// otherwise. The same rule decides measuring and placing, so a fractional value never measures the content
// while squeezing it to nothing. The content is the first child for placement and the last for
// measuring (the same widget in the usual case of one child).
//
// The provider is not owned and must outlive the squisher; a squisher without one stays collapsed. Any
// message from the provider marks the squisher for measuring and layout again. Main thread only.
class gui_squisher : public gui_widget, public UTL_listener
{
public:
    gui_squisher(int id, gui_widget* parent, gui_controls_provider* provider);
    ~gui_squisher() override;

    // "squishing widget".
    std::string debug_name() override;
    void repack() override;
    void child_added(gui_widget* child) override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;
    void ReceiveMessage(long message, long parameter) override;

    gui_controls_provider* provider;

private:
    bool shown();
};
