#include  "inc_leaf.glsl"
#include <inc_leaf.glsl>
# include "inc_leaf.glsl"
#include "tone_map.glsl" stays
