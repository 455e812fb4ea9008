VARYING vec4 vColor;
VARYING vec2 vBand;

// The sharp edges of a part mesh drawn once per placement, a triangle an
// edge: each corner holds the edge's ends P and Q in the mesh's own frame,
// its width factor, its role and the alphas at P and Q. The row's colour
// comes as COLOR; its data hold the line width and, last, the placed
// diagonal. Placed, the edge's band (as the full layout's quads make it,
// along P to Q and a half width across) is covered by a triangle twice its
// size: P's corner behind one side, one beyond Q twice the length away and
// one across at three half widths. vBand runs 0 to 1 along the band and -1
// to 1 across it; the fragment shader cuts the rest. A software GPU runs
// this three times an edge, every branch taken: what the camera alone
// decides comes worked out (viewDirN, invWpp, invCamDist), and the size test
// compares squares rather than take a root.
void MAIN()
{
    mat4 M = INSTANCE_MODEL_MATRIX;
    vec3 P = (M * vec4(VERTEX, 1.0)).xyz;
    vec3 Q = (M * vec4(NORMAL, 1.0)).xyz;
    vec3 c = (P + Q) * 0.5 - camPosB;
    vec3 v = orthoView > 0.5 ? viewDirN : c * inversesqrt(dot(c, c));
    float width = UV0.x * INSTANCE_DATA.x;
    float diagonal = INSTANCE_DATA.w;
    float fade = mix(0.55, 1.0, smoothstep(8.0, 16.0, diagonal * invWpp)) * COLOR.a;
    float alphaP = UV1.x * fade;
    float alphaQ = UV1.y * fade;
    vec3 d = Q - P;
    float dd = dot(d, d);
    float depth = orthoView > 0.5 ? camDist : dot(c, viewDirN);
    // Within a part under 16 pixels across an edge is measured by its own
    // length: the band shows when its size times its width reaches a pixel
    // at its depth (in camera distances, which keeps the squares finite).
    float w = min(width, 10.0);
    float r = depth * invCamDist;
    float pixel = wpp * r * r;
    bool whole = diagonal >= 16.0 * wpp * r;
    bool small = diagonal * w < pixel || (!whole && dd * w * w < pixel * pixel);
    if (depth > 0.0 && small) {
        alphaP = 0.0;
        alphaQ = 0.0;
    }
    float along = UV0.y > 0.5 && UV0.y < 1.5 ? 2.0 : 0.0;
    float across = UV0.y > 1.5 ? 3.0 : -1.0;
    vec3 pos = P;
    if (max(alphaP, alphaQ) > 0.003) {
        float h = w * wpp * 0.5;
        vec3 p = cross(d, v);
        float pp = dot(p, p);
        pos += d * along;
        if (dd > 1e-12 && pp > 1e-8 * dd)
            pos += p * (across * h * inversesqrt(pp));
        pos -= v * edgeBias;
    }
    vColor = vec4(COLOR.rgb, alphaP + along * (alphaQ - alphaP));
    vBand = vec2(along, across);
    POSITION = VIEWPROJECTION_MATRIX * vec4(pos, 1.0);
}
