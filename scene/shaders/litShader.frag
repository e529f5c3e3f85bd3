// Red, green and blue scaled by the light (never below 0); alpha as it came.
varying vec4 destinationColour;
varying float lightIntensity;

void main()
{
    float l = max (0.0, lightIntensity);
    gl_FragColor = vec4 (l, l, l, 1.0) * destinationColour;
}
