A[#include "inc_unclosed.glsl"]B #include "inc_leaf.glsl"
