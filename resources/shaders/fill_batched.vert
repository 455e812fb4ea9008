#version 440
layout(location = 0) in vec3 posDepth;
layout(location = 1) in vec4 vcolor;
layout(location = 0) out vec4 vColorOut;
layout(std140, binding = 0) uniform Ubuf { mat4 mvp; vec4 color; vec2 viewportPx; float halfWidthPx; float zoom; } u;
layout(binding = 2) uniform sampler2D depthTable;
void main() {
    vec4 p = u.mvp * vec4(posDepth.xy, 0.0, 1.0);
    float d = posDepth.z;
    if (d < 0.0) {
        int g = int(-d + 0.5);
        int t = (g - 1) * 2 + 1;
        d = texelFetch(depthTable, ivec2(t & 4095, t >> 12), 0).r;
    }
    vColorOut = vcolor;
    gl_Position = vec4(p.xy, d * p.w, p.w);
}
