// Fades the side of a sphere centred on the origin that faces away from a
// camera at viewPosition; the side facing the camera, and the rim, keep
// their alpha. The normal is used as interpolated, not renormalised.
uniform vec3 viewPosition;

varying vec4 destinationColour;
varying vec3 surfaceNormal;

void main()
{
    float away = clamp (dot (surfaceNormal, normalize (-viewPosition)), 0.0, 1.0);
    gl_FragColor = vec4 (destinationColour.rgb, destinationColour.a * (1.0 - away * away));
}
