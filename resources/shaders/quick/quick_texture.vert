#version 440

layout(location = 0) in vec2 pos;
layout(location = 1) in vec2 texCoord;

layout(location = 0) out vec2 vTexCoord;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float depth;
    float recordOpacity;
} u;

void main()
{
    vec4 p = u.qt_Matrix * vec4(pos, 0.0, 1.0);
    p.z = u.depth * p.w;
    gl_Position = p;
    vTexCoord = texCoord;
}
