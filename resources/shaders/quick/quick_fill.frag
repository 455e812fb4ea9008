#version 440

layout(location = 0) in vec4 vColorOut;

layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
} u;

void main()
{
    float a = vColorOut.a * u.qt_Opacity;
    fragColor = vec4(vColorOut.rgb * a, a);
}
