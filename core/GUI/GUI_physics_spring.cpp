#include "core/GUI/GUI_physics_spring.h"

#include <cmath>

// An overshoot up to this far is snapped to the bound even with bounce: a spring that small would only
// oscillate around the bound.
static const float SNAP_OVERSHOOT = 0.25f;

gui_physics_spring::gui_physics_spring(const std::string& label, int bounces, int wraps)
    : name(label), bounce(bounces), wrap(wraps)
{
}

void gui_physics_spring::set_spring_constants(float new_friction, float new_bound_decay, float new_bound_gain)
{
    friction = new_friction;
    bound_decay = new_bound_decay;
    bound_gain = new_bound_gain;
}

bool gui_physics_spring::jump_to_value_and_stop(float v)
{
    velocity = 0;
    if (v == value)
        return false;
    value = v;
    return true;
}

// A glide with velocity v covers v / friction in all, so this velocity ends exactly at the target.
void gui_physics_spring::animate_to_value(float target)
{
    velocity = (target - value) * friction;
}

void gui_physics_spring::animate_to_value_wrap(float target, float min, float max)
{
    float d = target - value;
    float span = max - min;
    if (span > 0)
    {
        while (d < min)
            d += span;
        while (d > max)
            d -= span;
    }
    velocity = d * friction;
}

void gui_physics_spring::set_velocity(float v, float step)
{
    if (step == 0)
    {
        velocity = v;
        return;
    }
    float end = value + v / friction;
    end = std::round(end / step) * step;
    velocity = (end - value) * friction;
}

// A range of no width cannot be wrapped into by whole turns: the value takes its one point.
void gui_physics_spring::wrap_into(float min, float max)
{
    float span = max - min;
    if (!(span > 0))
    {
        value = min;
        return;
    }
    while (value < min)
        value += span;
    while (value > max)
        value -= span;
}

// The old velocity keeps the weight 1 - E and the spring velocity takes E, so beyond the snap distance the
// velocity turns almost at once towards the bound. `direction` is +1 below min and -1 above max.
void gui_physics_spring::hold_at_bound(float overshoot, float direction, float bound, float dt)
{
    if (bounce && overshoot > SNAP_OVERSHOOT)
    {
        float e = std::exp(-bound_decay * dt);
        velocity = (1 - e) * velocity + direction * e * bound_gain * overshoot;
        return;
    }
    value = bound;
    velocity = 0;
}

bool gui_physics_spring::do_physics_per_frame(float min, float max, float dt)
{
    float entry = value;
    if (wrap)
        wrap_into(min, max);
    float below = min - value;
    float above = value - max;
    if (below > 0)
        hold_at_bound(below, 1, min, dt);
    if (above > 0)
        hold_at_bound(above, -1, max, dt);
    // The exact solution of dv/dt = -friction v over dt.
    double decay = std::exp(-double(friction) * double(dt));
    value += float(double(velocity) * (1.0 - decay) / double(friction));
    velocity *= float(decay);
    return value != entry;
}
