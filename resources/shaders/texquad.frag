#version 440
layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform Ubuf { mat4 mvp; vec4 color; vec2 viewportPx; float halfWidthPx; float zoom; } u;
layout(binding = 1) uniform sampler2D tex;
void main() {
    vec4 t = texture(tex, vUv);
    float a = t.a * u.color.a;
    fragColor = vec4(t.rgb * a, a);
}
