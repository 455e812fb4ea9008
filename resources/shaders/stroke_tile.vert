#version 440
// Opaque tile strokes: the ribbon vertex and -(slot + 1); the slot's depth,
// colour and half width come from the depth and style tables.
layout(location = 0) in vec2 segA;
layout(location = 1) in vec2 segB;
layout(location = 2) in float endSel;
layout(location = 3) in float side;
layout(location = 4) in float arc;
layout(location = 5) in float vSlot;
layout(location = 0) out vec4 vColorOut;
layout(location = 1) out float vArcPx;
layout(std140, binding = 0) uniform Ubuf { mat4 mvp; vec4 color; vec2 viewportPx; float halfWidthPx; float zoom; } u;
layout(binding = 2) uniform sampler2D depthTable;
layout(binding = 3) uniform sampler2D styleTable;
void main() {
    int slot = int(-vSlot + 0.5) - 1;
    int t = slot * 2;
    float dep = texelFetch(depthTable, ivec2(t & 4095, t >> 12), 0).r;
    int s = slot * 3 + 1;
    vec4 colour = texelFetch(styleTable, ivec2(s & 4095, s >> 12), 0);
    s += 1;
    float halfWidthPx = texelFetch(styleTable, ivec2(s & 4095, s >> 12), 0).r;
    vec4 cA = u.mvp * vec4(segA, 0.0, 1.0);
    vec4 cB = u.mvp * vec4(segB, 0.0, 1.0);
    vec2 sA = (cA.xy / cA.w * 0.5 + 0.5) * u.viewportPx;
    vec2 sB = (cB.xy / cB.w * 0.5 + 0.5) * u.viewportPx;
    vec2 d = sB - sA;
    float len = length(d);
    vec2 dir = len > 1e-6 ? d / len : vec2(1.0, 0.0);
    vec2 perp = vec2(-dir.y, dir.x);
    // Side 2 pushes along the world normal of segB - segA, which the view
    // may mirror: the outer rim of a coarse join.
    float sd = side > 1.5 ? sign(u.mvp[0][0] * u.mvp[1][1] - u.mvp[1][0] * u.mvp[0][1]) : side;
    vec2 o = sA + d * endSel + perp * sd * halfWidthPx;
    vColorOut = colour;
    vArcPx = arc * u.zoom;
    gl_Position = vec4(o / u.viewportPx * 2.0 - 1.0, dep, 1.0);
}
