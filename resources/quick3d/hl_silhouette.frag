// Hidden-line fills carry their outline width in their alpha (the bake's
// stamp: 1 - w / 64 for a width of their own, 0.75 for none, which takes the
// view's edge width). A fill's pixel that lies within that width of the
// backdrop is inked; every stamped pixel is shown opaque again. Blended
// geometry leaves the opaque backdrop opaque, so a stamp marks a fill and
// nothing else, and only the colour of the picture is read: the scene needs
// no depth pass for this. Whole texels are fetched: a software GPU filters
// every sample otherwise.
// Uniforms: edgeWidth (pixels, 1.2 times the view's), backdrop (the view's
// clear colour).
const vec3 kLuma = vec3(0.3, 0.59, 0.11);
const float kDiagonal = 0.70710678;

vec4 texelAt(ivec2 p, ivec2 last)
{
    return texelFetch(INPUT, clamp(p, ivec2(0), last), 0);
}

bool isBackdrop(vec4 c)
{
    vec4 d = abs(c - backdrop);
    return d.r + d.g + d.b + d.a < 0.1;
}

bool isBackdropAt(ivec2 p, ivec2 last)
{
    return isBackdrop(texelAt(p, last));
}

float stampOf(vec4 c)
{
    return floor(c.a * 255.0 + 0.5);
}

bool isFill(float stamp)
{
    return stamp >= 189.0 && stamp <= 253.0;
}

// Whether the backdrop shows r pixels away in any of eight directions.
bool backdropWithin(ivec2 at, float r, ivec2 last)
{
    int s = int(r + 0.5), d = int(r * kDiagonal + 0.5);
    return isBackdropAt(at + ivec2(s, 0), last) || isBackdropAt(at - ivec2(s, 0), last)
        || isBackdropAt(at + ivec2(0, s), last) || isBackdropAt(at - ivec2(0, s), last)
        || isBackdropAt(at + ivec2(d, d), last) || isBackdropAt(at - ivec2(d, d), last)
        || isBackdropAt(at + ivec2(d, -d), last) || isBackdropAt(at + ivec2(-d, d), last);
}

void MAIN()
{
    ivec2 last = ivec2(INPUT_SIZE) - ivec2(1);
    ivec2 at = ivec2(INPUT_UV * INPUT_SIZE);
    vec4 here = texelFetch(INPUT, at, 0);
    float stamp = stampOf(here);
    vec4 result = here;
    // Run as a loop of at most one turn: a software GPU skips a loop that no
    // pixel of a block enters, where it would work through a branch.
    int turns = isFill(stamp) ? 1 : 0;
    for (int turn = 0; turn < turns; ++turn) {
        result.a = 1.0;
        float width = stamp <= 193.0 ? edgeWidth : (1.0 - stamp / 255.0) * 64.0;
        vec4 e = texelAt(at + ivec2(1, 0), last), w = texelAt(at - ivec2(1, 0), last);
        vec4 n = texelAt(at + ivec2(0, 1), last), s = texelAt(at - ivec2(0, 1), last);
        // A part under a pixel stays a speck of its fill, as it draws no
        // edges either.
        if (!isFill(stampOf(e)) && !isFill(stampOf(w)) && !isFill(stampOf(n)) && !isFill(stampOf(s)))
            break;
        // Its four neighbours, then rings at half the width and the width.
        bool rim = isBackdrop(e) || isBackdrop(w) || isBackdrop(n) || isBackdrop(s)
            || (width >= 3.0 && backdropWithin(at, 0.5 * width, last))
            || (width >= 1.5 && backdropWithin(at, width, last));
        if (rim) {
            vec3 away = backdrop.a < 0.5 || dot(backdrop.rgb, kLuma) > 0.5 ? vec3(0.0) : vec3(1.0);
            result.rgb = mix(here.rgb, away, 0.5);
        }
    }
    FRAGCOLOR = result;
}
