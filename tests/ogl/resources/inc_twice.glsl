before #include "inc_leaf.glsl" after
// #include "inc_leaf.glsl"
#if 0
#include "inc_leaf.glsl"
#endif
