// The ring around the selection: a pixel glows when a selected surface
// nearer than what the pixel itself shows lies within the ring's width, so
// the ring hugs every silhouette (also a selected object in front of
// another) and the objects themselves stay uncovered.
const float kRingWidth = 3.0;
// Surfaces this much nearer, of the packed depth range, make an edge.
const float kDepthStep = 0.002;

float packedDepth(vec4 c)
{
    return c.a > 0.5 ? c.r + c.g / 255.0 : 2.0;
}

void MAIN()
{
    vec2 texel = 1.0 / INPUT_SIZE;
    float here = packedDepth(texture(INPUT, INPUT_UV));
    float glow = 0.0;
    for (int y = -3; y <= 3; ++y) {
        for (int x = -3; x <= 3; ++x) {
            float r = length(vec2(float(x), float(y)));
            float there = packedDepth(texture(INPUT, INPUT_UV + vec2(float(x), float(y)) * texel));
            if (r > 0.5 && r <= kRingWidth + 0.5 && there < here - kDepthStep)
                glow = max(glow, clamp(1.0 - (r - 1.0) / kRingWidth, 0.0, 1.0));
        }
    }
    float a = glow * ringColor.a;
    FRAGCOLOR = vec4(ringColor.rgb * a, a);
}
