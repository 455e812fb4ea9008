#version 440

layout(location = 0) in float vArcPx;
layout(location = 1) in vec4 vColorOut;
layout(location = 2) in float vDashOut;

layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    vec2 viewportPx;
    float zoom;
    float qt_Opacity;
} u;

void main()
{
    int style = int(vDashOut + 0.5);
    float s = vArcPx;
    bool on = true;
    if (style == 1) {
        on = mod(s, 12.0) < 7.0;
    } else if (style == 2) {
        on = mod(s, 5.0) < 2.0;
    } else if (style == 3) {
        float m = mod(s, 18.0);
        on = m < 8.0 || (m >= 11.0 && m < 13.0);
    } else if (style == 4) {
        float m = mod(s, 24.0);
        on = m < 8.0 || (m >= 11.0 && m < 13.0) || (m >= 16.0 && m < 18.0);
    }
    if (!on)
        discard;
    float a = vColorOut.a * u.qt_Opacity;
    fragColor = vec4(vColorOut.rgb * a, a);
}
