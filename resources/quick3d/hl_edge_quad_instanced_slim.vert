VARYING vec4 vColor;

// The sharp edges of a part mesh drawn once per placement, in the slim
// layout: each corner holds its ends P and Q in the mesh's own frame, its
// side as the sign of its width factor, and its alpha. The row's colour
// comes as COLOR; its data hold the line width and, last, the placed
// diagonal. Placed, a quad is made into a band as the full layout's is.
void MAIN()
{
    mat4 M = INSTANCE_MODEL_MATRIX;
    vec3 P = (M * vec4(VERTEX, 1.0)).xyz;
    vec3 Q = (M * vec4(NORMAL, 1.0)).xyz;
    vec3 v = orthoView > 0.5 ? normalize(viewDirB) : normalize((P + Q) * 0.5 - camPosB);
    float side = UV0.x < 0.0 ? -1.0 : 1.0;
    float width = abs(UV0.x) * INSTANCE_DATA.x;
    float diagonal = INSTANCE_DATA.w;
    float alpha = UV0.y * COLOR.a;
    alpha *= mix(0.55, 1.0, smoothstep(8.0, 16.0, diagonal / max(wpp, 1e-6)));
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
            pos += p * (side * h * inversesqrt(pp));
        pos -= v * edgeBias;
    }
    vColor = vec4(COLOR.rgb, alpha);
    POSITION = VIEWPROJECTION_MATRIX * vec4(pos, 1.0);
}
