VARYING vec4 vColor;
VARYING vec2 vBand;

// An edge's triangle cut to its band.
void MAIN()
{
    if (vBand.x > 1.0 || vBand.y > 1.0)
        discard;
    FRAGCOLOR = vec4(vColor.rgb * vColor.a, vColor.a);
}
