#version 440

layout(location = 0) in vec2 segA;
layout(location = 1) in vec2 segB;
layout(location = 2) in float endSel;
layout(location = 3) in float side;
layout(location = 4) in float arc;
layout(location = 5) in vec4 vcolor;
layout(location = 6) in float vHalfWidthPx;
layout(location = 7) in float vDepth;
layout(location = 8) in float vDash;

layout(location = 0) out float vArcPx;
layout(location = 1) out vec4 vColorOut;
layout(location = 2) out float vDashOut;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    vec2 viewportPx;
    float zoom;
    float qt_Opacity;
} u;

void main()
{
    vec4 ca = u.qt_Matrix * vec4(segA, 0.0, 1.0);
    vec4 cb = u.qt_Matrix * vec4(segB, 0.0, 1.0);
    vec2 sA = (ca.xy / ca.w * 0.5 + 0.5) * u.viewportPx;
    vec2 sB = (cb.xy / cb.w * 0.5 + 0.5) * u.viewportPx;
    vec2 d = sB - sA;
    float len = length(d);
    vec2 dir = len > 1e-6 ? d / len : vec2(1.0, 0.0);
    vec2 perp = vec2(-dir.y, dir.x);
    vec2 offsetPx = mix(sA, sB, endSel) + perp * side * vHalfWidthPx;
    vec2 ndc = offsetPx / u.viewportPx * 2.0 - 1.0;
    gl_Position = vec4(ndc, vDepth, 1.0);
    vArcPx = arc * u.zoom;
    vColorOut = vcolor;
    vDashOut = vDash;
}
