VARYING vec4 vColor;

void MAIN()
{
    FRAGCOLOR = vec4(vColor.rgb * vColor.a, vColor.a);
}
