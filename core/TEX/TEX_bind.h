#pragma once

// The texture bind cache: every texture bind goes through TEX_bind_ref, which remembers per target
// (GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_2D_ARRAY) and per texture unit (0 to 15)
// which GL name is bound and makes no GL call when the name is already there. Code that changes GL texture
// bindings behind the cache, or deletes a GL name, calls TEX_reset_bind.
//
// Threads: main thread only (the thread owning the GL context). Texture unit 0 is the active unit after
// every call.

// Binds `name` on texture unit `unit` for `target`; `spare` is not used. While the statistic
// "perf/kill_tex" is non-zero, every name but 451 is replaced by the blank grey texture (g_blank_gray).
void TEX_bind_ref(int name, int unit, int spare, unsigned target);

// The GL name of the blank grey texture (ref 3), which the texture manager (tman.h) loads; 0 until then.
extern unsigned g_blank_gray;

// Forgets every remembered binding, so that the next bind on any unit and target reaches GL.
void TEX_reset_bind();

class UTL_stat;
// The statistic "perf/kill_tex" (a setting, 0 at start).
extern UTL_stat gKillTex;
