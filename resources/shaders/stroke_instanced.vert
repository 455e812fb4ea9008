#version 440
// One instance an edge: the quad's corners come from a shared four-vertex
// buffer (end and side), the edge's ends, ink, width and the depths at its
// two ends from the instance. The ribbon is the batched stroke's, to the bit.
layout(location = 0) in vec2 segA;
layout(location = 1) in vec2 segB;
layout(location = 2) in float endSel;
layout(location = 3) in float side;
layout(location = 5) in vec4 vcolor;
layout(location = 6) in float vHalfWidthPx;
layout(location = 7) in vec2 vDepths;
layout(location = 0) out vec4 vColorOut;
layout(location = 1) out float vArcPx;
layout(std140, binding = 0) uniform Ubuf { mat4 mvp; vec4 color; vec2 viewportPx; float halfWidthPx; float zoom; } u;
void main() {
    float dep = endSel < 0.5 ? vDepths.x : vDepths.y;
    vec4 cA = u.mvp * vec4(segA, 0.0, 1.0);
    vec4 cB = u.mvp * vec4(segB, 0.0, 1.0);
    vec2 sA = (cA.xy / cA.w * 0.5 + 0.5) * u.viewportPx;
    vec2 sB = (cB.xy / cB.w * 0.5 + 0.5) * u.viewportPx;
    vec2 d = sB - sA;
    float len = length(d);
    vec2 dir = len > 1e-6 ? d / len : vec2(1.0, 0.0);
    vec2 perp = vec2(-dir.y, dir.x);
    vec2 o = sA + d * endSel + perp * side * vHalfWidthPx;
    vColorOut = vcolor;
    vArcPx = 0.0;
    gl_Position = vec4(o / u.viewportPx * 2.0 - 1.0, dep, 1.0);
}
