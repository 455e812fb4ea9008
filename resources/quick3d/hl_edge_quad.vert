VARYING vec4 vColor;

// Turns each edge quad into a screen-space band: smooth edges only where
// their faces straddle the silhouette, never wider than 10 pixels.
void MAIN()
{
    vec3 P = VERTEX;
    vec3 Q = NORMAL;
    vec3 v = orthoView > 0.5 ? normalize(viewDirB) : normalize((P + Q) * 0.5 - camPosB);
    float alpha = COLOR.a;
    float flag = UV1.x;
    if (flag > 0.5) {
        float s1 = dot(TANGENT, v);
        float s2 = dot(BINORMAL, v);
        if ((s1 < 0.0 && s2 < 0.0) || (s1 >= 0.0 && s2 >= 0.0)) {
            alpha = 0.0;
        } else if (flag < 1.5) {
            float stepv = abs(s1 - s2);
            float band = max(0.5 * stepv, 1e-4);
            float t = clamp(min(abs(s1), abs(s2)) / band, 0.0, 1.0);
            t = t * t * (3.0 - 2.0 * t);
            float floorv = mix(1.0, 0.35, smoothstep(0.05, 0.30, stepv));
            alpha *= floorv + (1.0 - floorv) * t;
        }
    }
    alpha *= mix(0.55, 1.0, smoothstep(8.0, 16.0, UV1.y / max(wpp, 1e-6)));
    // A part so small on screen that a band of its own, as long as its box
    // is across and as wide as the band is drawn, would cover less than a
    // pixel draws no edges: they would be specks, and a large rig seen whole
    // is mostly such parts, each costing a software GPU as a long edge does.
    // Sizes are taken at the part's own depth, so a small part near the eye
    // keeps its edges.
    // Within a part under 16 pixels across, an edge's band is as long as the
    // edge itself: a far part's short edges are not drawn one by one, while
    // a larger part keeps the short edges its curves are made of.
    vec3 d = Q - P;
    float dd = dot(d, d);
    float depth = orthoView > 0.5 ? camDist : dot((P + Q) * 0.5 - camPosB, normalize(viewDirB));
    float size = UV1.y * camDist >= 16.0 * wpp * depth ? UV1.y : min(UV1.y, sqrt(dd));
    if (depth > 0.0 && size * min(UV0.y, 10.0) * camDist * camDist < wpp * depth * depth)
        alpha = 0.0;
    vec3 pos = P;
    if (alpha > 0.003) {
        float h = min(UV0.y, 10.0) * wpp * 0.5;
        // The band runs across the edge and the view: cross(d, v) scaled to
        // unit length, with the tests on squared lengths. It is the same
        // direction as from the unit edge; a software GPU shades every
        // vertex on one thread, so square roots and divisions count.
        vec3 p = cross(d, v);
        float pp = dot(p, p);
        if (dd > 1e-12 && pp > 1e-8 * dd)
            pos += p * (UV0.x * h * inversesqrt(pp));
        pos -= v * edgeBias;
    }
    vColor = vec4(COLOR.rgb, alpha);
    POSITION = MODELVIEWPROJECTION_MATRIX * vec4(pos, 1.0);
}
