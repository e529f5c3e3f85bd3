// The texel of texture unit 0 times the colour.
uniform sampler2D tex;

varying vec4 destinationColour;
varying vec2 textureCoordOut;

void main()
{
    vec4 texel = texture2D (tex, textureCoordOut);
    gl_FragColor = vec4 (clamp (destinationColour.rgb * texel.rgb, 0.0, 1.0), destinationColour.a * texel.a);
}
