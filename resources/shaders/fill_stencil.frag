#version 440
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform Ubuf { mat4 mvp; vec4 color; vec2 viewportPx; float halfWidthPx; float zoom; } u;
// The stencil pipeline writes no colour; only coverage matters.
void main() { fragColor = vec4(0.0); }
