#version 440
// Opaque tile fills: the vertex holds its position and -(slot + 1); the
// slot's depth and colour come from the depth and style tables.
layout(location = 0) in vec3 posSlot;
layout(location = 0) out vec4 vColorOut;
layout(std140, binding = 0) uniform Ubuf { mat4 mvp; vec4 color; vec2 viewportPx; float halfWidthPx; float zoom; } u;
layout(binding = 2) uniform sampler2D depthTable;
layout(binding = 3) uniform sampler2D styleTable;
void main() {
    vec4 p = u.mvp * vec4(posSlot.xy, 0.0, 1.0);
    int slot = int(-posSlot.z + 0.5) - 1;
    int t = slot * 2 + 1;
    float d = texelFetch(depthTable, ivec2(t & 4095, t >> 12), 0).r;
    int s = slot * 3;
    vColorOut = texelFetch(styleTable, ivec2(s & 4095, s >> 12), 0);
    gl_Position = vec4(p.xy, d * p.w, p.w);
}
