// The interpolated colour as it is.
varying vec4 destinationColour;

void main()
{
    gl_FragColor = destinationColour;
}
