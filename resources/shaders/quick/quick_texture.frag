#version 440

layout(location = 0) in vec2 vTexCoord;

layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float depth;
    float recordOpacity;
} u;

layout(binding = 1) uniform sampler2D qt_Texture;

void main()
{
    // Textures are premultiplied.
    fragColor = texture(qt_Texture, vTexCoord) * (u.qt_Opacity * u.recordOpacity);
}
