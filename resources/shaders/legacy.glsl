#include "prefix.glsl"
#if TONE_MAPPING
#include "tone_map.glsl"
#endif
#line 6
// Fixed-function emulation. Flags: FOG (linear fog), NUM_TU (0 to 2 texture units, modulated), GAMMA
// (gamma-correct light and textures), LIT (diffuse light 0), TONE_MAPPING, ALPHA_TEST (1 discards alpha
// 0, 2 discards alpha below 1).

uniform vec2 u_gamma; // (display gamma, its inverse)
uniform mat4 u_mvp_matrix;
uniform mat4 u_modelview_matrix;

varying vec4 v_color;
#if NUM_TU > 0
varying vec2 v_texcoord0;
#endif
#if NUM_TU > 1
varying vec2 v_texcoord1;
#endif
#if FOG
varying float v_fog;
#endif
#if TONE_MAPPING
varying float v_light_meter;
#endif

#if VSHADER
attribute vec4 a_vertex;
attribute vec4 a_color;
#if LIT
attribute vec3 a_normal;
#endif
#if NUM_TU > 0
attribute vec2 a_texcoord0;
#endif
#if NUM_TU > 1
attribute vec2 a_texcoord1;
#endif

void main()
{
    gl_Position = u_mvp_matrix * a_vertex;
    vec4 eye = u_modelview_matrix * a_vertex;
#if !HAS_CORE
    gl_ClipVertex = eye;
#endif
#if LIT
    vec3 normal = mat3(u_modelview_matrix) * a_normal;
    vec3 rgb = a_color.rgb;
#if GAMMA
    rgb = pow(rgb, vec3(u_gamma.y));
#endif
    float diffuse = max(0.0, dot(normal, gl_LightSource[0].position.xyz));
    v_color = vec4(rgb * gl_LightSource[0].diffuse.rgb * diffuse, a_color.a);
#else
    v_color = a_color;
#endif
#if NUM_TU > 0
    v_texcoord0 = a_texcoord0;
#endif
#if NUM_TU > 1
    v_texcoord1 = a_texcoord1;
#endif
#if FOG
    v_fog = (gl_Fog.end + eye.z) * gl_Fog.scale;
#endif
#if TONE_MAPPING
    v_light_meter = calc_light_meter();
#endif
}
#endif

#if FSHADER
#if NUM_TU > 0
uniform sampler2D u_tex0;
#endif
#if NUM_TU > 1
uniform sampler2D u_tex1;
#endif

void main()
{
    vec4 color = v_color;
#if NUM_TU > 0
    vec4 texel = texture2D(u_tex0, v_texcoord0);
#if NUM_TU > 1
    texel *= texture2D(u_tex1, v_texcoord1);
#endif
#if GAMMA && LIT
    texel.rgb = pow(texel.rgb, vec3(u_gamma.x));
#endif
    color *= texel;
#endif
#if ALPHA_TEST == 1
    if (color.a == 0.0)
        discard;
#elif ALPHA_TEST == 2
    if (color.a != 1.0)
        discard;
#endif
#if GAMMA && !LIT
    color.rgb = pow(color.rgb, vec3(u_gamma.x));
#endif
#if FOG
    color.rgb = mix(gl_Fog.color.rgb, color.rgb, clamp(v_fog, 0.0, 1.0));
#endif
#if TONE_MAPPING
    color.rgb = tone_map(color.rgb, v_light_meter);
#endif
    gl_FragColor = color;
}
#endif
