#pragma once

#include <string>

// One animated float for sliding and scrolling widgets: the value glides with exponential friction
// towards where a fling or a target sends it, springs back from the bounds the owner passes each frame
// (or stops at them), may wrap around those bounds, and can be made to come to rest on a multiple of a
// step. The owner calls `do_physics_per_frame` once a frame. Main thread only; nothing here fails.
class gui_physics_spring
{
public:
    gui_physics_spring(const std::string& name, int bounce, int wrap);

    void set_spring_constants(float friction, float bound_decay, float bound_gain);
    float get_value_now() const { return value; }
    // Stops the motion; true when the value changed.
    bool jump_to_value_and_stop(float v);
    // A velocity whose glide comes to rest at `target`.
    void animate_to_value(float target);
    // The same along the shorter way round a wrapping range: the distance is brought into min..max.
    void animate_to_value_wrap(float target, float min, float max);
    void stop() { velocity = 0; }
    // With a step other than 0, the glide's end point is moved to the nearest multiple of the step (halves
    // away from zero).
    void set_velocity(float v, float step);
    // One time step of `dt` seconds within the bounds; true when the value changed.
    bool do_physics_per_frame(float min, float max, float dt);

    std::string name;
    float friction = 3.0775976f; // per second: 95 per cent of the velocity is kept per sixtieth of a second
    float bound_decay = 4.0f;    // per second: how fast the spring velocity takes over beyond a bound
    float bound_gain = 6.0f;     // per second: spring velocity per unit of overshoot
    float value = 0;
    float velocity = 0; // units per second
    int bounce;
    int wrap;

private:
    void wrap_into(float min, float max);
    void hold_at_bound(float overshoot, float direction, float bound, float dt);
};
