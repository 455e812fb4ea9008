// Hidden-line fills carry their outline width in their alpha, 1 - w / 64
// (the bake's width stamp); the edge quads draw the outlines, so the
// picture only has to show the stamped pixels opaque again.
void MAIN()
{
    vec4 c = texture(INPUT, INPUT_UV);
    if (c.a > 0.74 && c.a < 0.995)
        c.a = 1.0;
    FRAGCOLOR = c;
}
