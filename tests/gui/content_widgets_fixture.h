#pragma once

#include "core/GUI/GUI_providers.h"
#include "core/GUI/UTL_broadcaster.h"
#include "core/OGL/OGL_draw_context.h"
#include "tests/gui/interface_image_folder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// What the content widgets' unit tests stand on: a private application folder whose interface folder holds
// the pictures a test makes, a GL state record over the render layer tests' stub GL (so pictures load and
// recorded draws can be flushed), and a draw context whose recordings the tests read back. Text is read from
// a draw context that was never given streams: it only queues strings, since glyphs need a real driver.
class content_widgets : public interface_image_folder
{
protected:
    content_widgets() : interface_image_folder("gui_content") {}

    // A plain opaque picture of that size in the interface folder.
    void picture(const std::string& name, int width, int height) { filled_picture(name, width, height, 255); }

    // The number of geometry draws recorded.
    size_t draw_count() const;
    // The box (left, bottom, right, top) the vertices of recorded draw `n` span; false when there is none.
    bool drawn_box(size_t n, float out[4]) const;
    // The last colour recorded (r, g, b, a); null when none was.
    const float* last_colour() const;
};

// A controls provider that keeps values by id and tells its subscribers of every change, as a screen's
// controller does.
class recording_controls : public gui_controls_provider
{
public:
    void get_control_limits(int id, float& min, float& max) override;
    float get_control_value(int id) override;
    void set_control_value(int id, float value) override;
    bool is_control_enabled(int id) override;
    void begin_control_edit(int id) override;
    void end_control_edit(int id) override;
    void control_subscribe(int id, UTL_listener* listener, long message, long parameter) override;

    std::map<int, float> values;
    std::vector<std::pair<int, float>> writes; // every set_control_value, in order
    std::map<int, UTL_broadcaster> notices;
};

// A text provider with a mutable text per id that announces every change to its subscribers.
class changing_texts : public gui_text_provider
{
public:
    void get_text(int id, std::string& out) override;
    int set_text(int id, const std::string& value) override;
    bool can_edit(int id) override;
    void text_subscribe(int id, UTL_listener* listener, long message, long parameter) override;

    std::map<int, std::string> texts;
    std::map<int, UTL_broadcaster> notices;
    std::vector<int> subscribed; // ids asked for, in order
};
