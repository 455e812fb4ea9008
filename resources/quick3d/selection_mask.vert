VARYING float vDepth;

// The depth along the view, in scene units, so that the outline can tell a
// nearer selected surface from the one behind it.
void MAIN()
{
    vec4 world = MODEL_MATRIX * vec4(VERTEX, 1.0);
    vDepth = dot(world.xyz - CAMERA_POSITION, CAMERA_DIRECTION);
    POSITION = MODELVIEWPROJECTION_MATRIX * vec4(VERTEX, 1.0);
}
