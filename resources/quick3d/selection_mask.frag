VARYING float vDepth;

// Coverage in alpha, the depth packed into red (coarse) and green (fine):
// sixteen bits over the camera's range survive an eight-bit target.
void MAIN()
{
    float d = clamp((vDepth - depthNear) / max(depthFar - depthNear, 1e-6), 0.0, 1.0) * 255.0;
    FRAGCOLOR = vec4(floor(d) / 255.0, fract(d), 0.0, 1.0);
}
