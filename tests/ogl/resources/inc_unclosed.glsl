start #include "inc_leaf.glsl" middle #include "inc_leaf.glsl tail
