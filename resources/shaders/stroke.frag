#version 440
layout(location = 0) in float vArcPx;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform Ubuf { mat4 mvp; vec4 color; vec2 viewportPx; float halfWidthPx; float zoom; } u;
void main() { fragColor = vec4(u.color.rgb * u.color.a, u.color.a); }
