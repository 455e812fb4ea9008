VARYING vec4 vColor;

// The edge quads of a part mesh drawn once per placement: its corners, ends
// and face normals are in the mesh's own frame and are placed by the row;
// the row's colour multiplies COLOR, and its data hold the line width, the
// placed box's diagonal over the mesh's and one over the placement's scale.
// Placed, a quad is made into a band as the merged quads are.
void MAIN()
{
    mat4 M = INSTANCE_MODEL_MATRIX;
    vec3 P = (M * vec4(VERTEX, 1.0)).xyz;
    vec3 Q = (M * vec4(NORMAL, 1.0)).xyz;
    vec3 v = orthoView > 0.5 ? normalize(viewDirB) : normalize((P + Q) * 0.5 - camPosB);
    float width = UV0.y * INSTANCE_DATA.x;
    float diagonal = UV1.y * INSTANCE_DATA.y;
    float alpha = COLOR.a;
    float flag = UV1.x;
    if (flag > 0.5) {
        mat3 N = mat3(M) * INSTANCE_DATA.z;
        float s1 = dot(N * TANGENT, v);
        float s2 = dot(N * BINORMAL, v);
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
    alpha *= mix(0.55, 1.0, smoothstep(8.0, 16.0, diagonal / max(wpp, 1e-6)));
    // Within a part under 16 pixels across, an edge is measured by its own
    // length, as the merged quads are.
    vec3 d = Q - P;
    float dd = dot(d, d);
    float depth = orthoView > 0.5 ? camDist : dot((P + Q) * 0.5 - camPosB, normalize(viewDirB));
    float size = diagonal * camDist >= 16.0 * wpp * depth ? diagonal : min(diagonal, sqrt(dd));
    if (depth > 0.0 && size * min(width, 10.0) * camDist * camDist < wpp * depth * depth)
        alpha = 0.0;
    vec3 pos = P;
    if (alpha > 0.003) {
        float h = min(width, 10.0) * wpp * 0.5;
        vec3 p = cross(d, v);
        float pp = dot(p, p);
        if (dd > 1e-12 && pp > 1e-8 * dd)
            pos += p * (UV0.x * h * inversesqrt(pp));
        pos -= v * edgeBias;
    }
    vColor = vec4(COLOR.rgb, alpha);
    POSITION = VIEWPROJECTION_MATRIX * vec4(pos, 1.0);
}
