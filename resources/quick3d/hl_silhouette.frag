#version 440
// Draws the 3D view's picture in its place in hidden-line mode, so that the
// rim costs no render pass of its own. Hidden-line fills carry their outline
// width in their alpha (the bake's stamp: 1 - w / 64 for a width of their
// own, 0.75 for none, which takes the view's edge width). A fill's pixel that
// lies within that width of the backdrop is inked; every stamped pixel is
// shown opaque again. Blended geometry leaves the opaque backdrop opaque, so
// a stamp marks a fill and nothing else, and only the colour of the picture
// is read: the scene needs no depth pass for this. Whole texels are fetched:
// a software GPU filters every sample otherwise. The item draws opaque, over
// the view's own quad, so the window's colour is laid under it here as the
// scene graph would blend it.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    // Pixels, 1.2 times the view's.
    float edgeWidth;
    // The view's clear colour.
    vec4 backdrop;
    vec4 windowColor;
    // 1 where the view's texture runs bottom up (OpenGL).
    float bottomUp;
};
layout(binding = 1) uniform sampler2D source;

const vec3 kLuma = vec3(0.3, 0.59, 0.11);
const float kDiagonal = 0.70710678;

vec4 texelAt(ivec2 p, ivec2 last)
{
    return texelFetch(source, clamp(p, ivec2(0), last), 0);
}

bool isBackdrop(vec4 c)
{
    vec4 d = abs(c - backdrop);
    return d.r + d.g + d.b + d.a < 0.1;
}

float stampOf(vec4 c)
{
    return floor(c.a * 255.0 + 0.5);
}

bool isFill(float stamp)
{
    return stamp >= 189.0 && stamp <= 253.0;
}

void main()
{
    ivec2 last = textureSize(source, 0) - ivec2(1);
    ivec2 at = clamp(ivec2(qt_TexCoord0 * vec2(last + ivec2(1))), ivec2(0), last);
    if (bottomUp > 0.5)
        at.y = last.y - at.y;
    vec4 here = texelFetch(source, at, 0);
    float stamp = stampOf(here);
    vec4 result = here;
    float width = stamp <= 193.0 ? edgeWidth : (1.0 - stamp / 255.0) * 64.0;
    int rings = width >= 3.0 ? 2 : (width >= 1.5 ? 1 : 0);
    if (isFill(stamp))
        result.a = 1.0;
    // The first step reads the four neighbours, the next ones the rings at
    // the width and at half of it, four pixels a step: a software GPU runs
    // a loop's first turn for every pixel of a block, and a further one
    // only where some pixel of the block still needs it.
    int steps = isFill(stamp) ? 1 + 2 * rings : 0;
    bool rim = false;
    for (int step = 0; step < steps && !rim; ++step) {
        float r = step <= 2 ? width : 0.5 * width;
        bool diagonal = step == 2 || step == 4;
        int d = step == 0 ? 1 : int((diagonal ? r * kDiagonal : r) + 0.5);
        ivec2 a = diagonal ? ivec2(d, d) : ivec2(d, 0), b = diagonal ? ivec2(d, -d) : ivec2(0, d);
        vec4 t0 = texelAt(at + a, last), t1 = texelAt(at - a, last);
        vec4 t2 = texelAt(at + b, last), t3 = texelAt(at - b, last);
        // A part under a pixel stays a speck of its fill, as it draws no
        // edges either.
        if (step == 0 && !isFill(stampOf(t0)) && !isFill(stampOf(t1)) && !isFill(stampOf(t2)) && !isFill(stampOf(t3)))
            break;
        rim = isBackdrop(t0) || isBackdrop(t1) || isBackdrop(t2) || isBackdrop(t3);
    }
    if (rim) {
        vec3 away = backdrop.a < 0.5 || dot(backdrop.rgb, kLuma) > 0.5 ? vec3(0.0) : vec3(1.0);
        result.rgb = mix(here.rgb, away, 0.5);
    }
    fragColor = result + windowColor * (1.0 - result.a);
}
