#version 440

layout(location = 0) in vec3 posDepth;
layout(location = 1) in vec4 vcolor;

layout(location = 0) out vec4 vColorOut;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
} u;

void main()
{
    vec4 p = u.qt_Matrix * vec4(posDepth.xy, 0.0, 1.0);
    // The baked depth replaces the scene graph's, so painter order holds
    // across separate nodes.
    p.z = posDepth.z * p.w;
    gl_Position = p;
    vColorOut = vcolor;
}
