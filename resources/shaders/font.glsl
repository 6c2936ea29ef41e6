#include "prefix.glsl"
#line 3
// Glyph quads of the fonts. Without BORDER the atlas has one channel, sampled as alpha: the glyph's
// coverage. With BORDER it has two, sampled as red (glyph) and green (outline); the outline colour comes
// in a_texcoord1 and the result is premultiplied by its alpha.

uniform mat4 u_mvp_matrix;

varying vec4 v_color;
varying vec2 v_texcoord0;
#if BORDER
varying vec4 v_outline;
#endif

#if VSHADER
attribute vec4 a_vertex;
attribute vec4 a_color;
attribute vec2 a_texcoord0;
#if BORDER
attribute vec4 a_texcoord1;
#endif

void main()
{
    gl_Position = u_mvp_matrix * a_vertex;
    v_color = a_color;
    v_texcoord0 = a_texcoord0;
#if BORDER
    v_outline = a_texcoord1;
#endif
}
#endif

#if FSHADER
uniform sampler2D u_tex;

void main()
{
    vec4 texel = texture2D(u_tex, v_texcoord0);
#if BORDER
    float outline_alpha = texel.g * v_outline.a;
    float main_alpha = texel.r * (1.0 - outline_alpha) * v_color.a;
    vec3 rgb = v_color.rgb * main_alpha + v_outline.rgb * outline_alpha;
    gl_FragColor = vec4(rgb, outline_alpha + main_alpha);
#else
    gl_FragColor = vec4(v_color.rgb, texel.a * v_color.a);
#endif
}
#endif
