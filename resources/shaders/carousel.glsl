#include "prefix.glsl"
#line 3
// The carousel's picture tiles. Each tile stands on the unit globe with its centre on the sphere, so the
// modelview's image of the tile's origin is also the tile's outward normal; its z says how squarely the
// tile faces the eye, and tiles turned away are shown a little darker.

uniform mat4 u_mvp_matrix;
uniform mat4 u_modelview_matrix;

varying vec2 v_texcoord0;
varying float v_facing;

#if VSHADER
attribute vec4 a_vertex;
attribute vec2 a_texcoord0;

void main()
{
    gl_Position = u_mvp_matrix * a_vertex;
    v_texcoord0 = a_texcoord0;
    v_facing = clamp((u_modelview_matrix * vec4(0.0, 0.0, 0.0, 1.0)).z, 0.0, 1.0);
}
#endif

#if FSHADER
uniform sampler2D u_tex;

void main()
{
    vec4 texel = texture2D(u_tex, v_texcoord0);
    float shade = mix(0.55, 1.0, v_facing);
    gl_FragColor = vec4(texel.rgb * shade, texel.a);
}
#endif
