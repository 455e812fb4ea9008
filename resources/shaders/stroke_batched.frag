#version 440
layout(location = 0) in vec4 vColorOut;
layout(location = 1) in float vArcPx;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform Ubuf { mat4 mvp; vec4 color; vec2 viewportPx; float halfWidthPx; float zoom; } u;
void main() { fragColor = vec4(vColorOut.rgb * vColorOut.a, vColorOut.a); }
