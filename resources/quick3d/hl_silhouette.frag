// Hidden-line outlines where the picture's depth breaks: a pixel within the
// outline width of a surface nearer than its own would be, were its own
// surface to run on flat, is inked. One minus the depth runs linearly over a
// plane on screen in either projection, so a plane seen at a slant makes no
// outline of itself, and lines a pixel or two wide make none either.
// The ink is what stands out most from the backdrop at the break: the
// surface's edges where they are drawn (so they only grow wider), else its
// fill turned halfway towards the backdrop's opposite.
// The width is looked at in up to three rings of eight (one pixel, half the
// width, the width), which a software GPU can afford on every pixel.
// Uniforms: edgeWidth (pixels), jumpScale (the least break: of the nearness
// in perspective, in depth units in orthographic projection), orthoView,
// backdrop (the view's clear colour).
const vec3 kLuma = vec3(0.3, 0.59, 0.11);
const float kDiagonal = 0.70710678;

float nearness(vec2 uv)
{
    return 1.0 - texture(DEPTH_TEXTURE, uv).r;
}

float standout(vec4 c)
{
    vec3 d = abs(c.rgb - backdrop.rgb);
    return d.r + d.g + d.b + abs(c.a - backdrop.a);
}

// Whether, `at` pixels along the unit direction, the surface breaks nearer
// than the pixel's own surface run on flat with its slope, and holds on two
// pixels further (a line drawn into the depth is no surface).
bool breaksAt(vec2 dir, float f0, float slope, float at)
{
    vec2 texel = 1.0 / INPUT_SIZE;
    float expected = f0 + slope * at;
    float least = orthoView > 0.5 ? jumpScale : jumpScale * max(expected, 1e-6);
    float f = nearness(INPUT_UV + dir * texel * at);
    if (f <= f0 || f - expected <= least)
        return false;
    // A surface, not lines: nearer two pixels on, and a pixel to either
    // side of that (where lines of the grid or of edges cross they are no
    // wider than a pixel or two).
    vec2 on = INPUT_UV + dir * texel * (at + 2.0);
    vec2 side = vec2(-dir.y, dir.x) * texel;
    float bar = expected + slope * 2.0 + least;
    return nearness(on) > bar && nearness(on + side) > bar && nearness(on - side) > bar;
}

// The first distance along the direction at which the surface breaks within
// the width, or 0.
float breakAlong(vec2 dir, float f0, float ahead, float behind)
{
    float slope = f0 - behind;
    float least = orthoView > 0.5 ? jumpScale : jumpScale * max(f0 + slope, 1e-6);
    if (ahead > f0 && ahead - (f0 + slope) > least && breaksAt(dir, f0, slope, 1.0))
        return 1.0;
    if (edgeWidth >= 3.0 && breaksAt(dir, f0, slope, 0.5 * edgeWidth))
        return 0.5 * edgeWidth;
    if (edgeWidth >= 1.5 && breaksAt(dir, f0, slope, edgeWidth))
        return edgeWidth;
    return 0.0;
}

// The ink of a break found `at` pixels along the direction: what stands out
// most among the nearer pixels of the rim up to there.
void inkOf(vec2 dir, float f0, float at, inout vec4 ink, inout float inkStandout)
{
    vec2 texel = 1.0 / INPUT_SIZE;
    for (float s = 1.0; s <= at + 1.5; s += 1.0) {
        for (int v = -1; v <= 1; ++v) {
            for (int u = -1; u <= 1; ++u) {
                vec2 p = INPUT_UV + (dir * s + vec2(float(u), float(v))) * texel;
                vec4 seen = texture(INPUT, p);
                float stands = standout(seen);
                if (stands > inkStandout && nearness(p) > f0) {
                    ink = seen;
                    inkStandout = stands;
                }
            }
        }
    }
}

void MAIN()
{
    vec4 here = texture(INPUT, INPUT_UV);
    vec2 texel = 1.0 / INPUT_SIZE;
    float f0 = nearness(INPUT_UV);
    const vec2 e = vec2(1.0, 0.0), ne = vec2(kDiagonal, kDiagonal), n = vec2(0.0, 1.0),
               nw = vec2(-kDiagonal, kDiagonal);
    float fe = nearness(INPUT_UV + e * texel), fw = nearness(INPUT_UV - e * texel);
    float fn = nearness(INPUT_UV + n * texel), fs = nearness(INPUT_UV - n * texel);
    float fne = nearness(INPUT_UV + ne * texel), fsw = nearness(INPUT_UV - ne * texel);
    float fnw = nearness(INPUT_UV + nw * texel), fse = nearness(INPUT_UV - nw * texel);
    // The depth runs on flat through the pixel along every axis: no break a
    // pixel away, and for a narrow outline none at all (the most of the
    // picture, which then costs nine looks at the depth).
    float bend = max(max(fe + fw, fn + fs), max(fne + fsw, fnw + fse)) - 2.0 * f0;
    float leastHere = orthoView > 0.5 ? jumpScale : jumpScale * max(f0, 1e-6);
    // Run as a loop of at most one turn: a software GPU skips a loop that no
    // pixel of a block enters, where it would work through a branch.
    vec4 result = here;
    int turns = edgeWidth < 1.5 && bend <= leastHere ? 0 : 1;
    for (int turn = 0; turn < turns; ++turn) {
        float atE = breakAlong(e, f0, fe, fw), atW = breakAlong(-e, f0, fw, fe);
        float atN = breakAlong(n, f0, fn, fs), atS = breakAlong(-n, f0, fs, fn);
        float atNE = breakAlong(ne, f0, fne, fsw), atSW = breakAlong(-ne, f0, fsw, fne);
        float atNW = breakAlong(nw, f0, fnw, fse), atSE = breakAlong(-nw, f0, fse, fnw);
        if (max(max(max(atE, atW), max(atN, atS)), max(max(atNE, atSW), max(atNW, atSE))) <= 0.0)
            break;
        // The nearest break tells the ink and what lies inside it.
        vec2 dir = e;
        float at = 1e9;
        if (atE > 0.0 && atE < at) { dir = e; at = atE; }
        if (atW > 0.0 && atW < at) { dir = -e; at = atW; }
        if (atN > 0.0 && atN < at) { dir = n; at = atN; }
        if (atS > 0.0 && atS < at) { dir = -n; at = atS; }
        if (atNE > 0.0 && atNE < at) { dir = ne; at = atNE; }
        if (atSW > 0.0 && atSW < at) { dir = -ne; at = atSW; }
        if (atNW > 0.0 && atNW < at) { dir = nw; at = atNW; }
        if (atSE > 0.0 && atSE < at) { dir = -nw; at = atSE; }
        vec4 fill = texture(INPUT, INPUT_UV + dir * texel * (at + 2.0));
        vec4 ink = here;
        float inkStandout = standout(here);
        inkOf(dir, f0, at, ink, inkStandout);
        // Only the fill itself at the rim: an outline of the fill's colour
        // would just make the surface look larger.
        vec3 d = abs(ink.rgb - fill.rgb);
        if (d.r + d.g + d.b < 0.1) {
            vec3 away = dot(backdrop.rgb, kLuma) > 0.5 ? vec3(0.0) : vec3(1.0);
            ink = vec4(mix(fill.rgb, away, 0.5), 1.0);
        }
        result = vec4(ink.rgb, max(here.a, ink.a));
    }
    FRAGCOLOR = result;
}
