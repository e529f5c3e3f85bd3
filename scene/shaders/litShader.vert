#version 120
// One point light: the cosine between the direction to the light and the
// normal turned by mvi, passed on for the fragment to grey-scale with.
attribute vec4 position;
attribute vec4 sourceColour;
attribute vec4 normal;
attribute vec2 textureCoordIn;

uniform mat4 projectionMatrix;
uniform mat4 viewMatrix;
uniform mat4 modelMatrix;
uniform vec4 color;
uniform vec4 lightPosition;
uniform mat4 mvi;

varying vec4 destinationColour;
varying float lightIntensity;

void main()
{
    destinationColour = sourceColour * color;
    vec4 placed = modelMatrix * position;
    vec3 towardsLight = normalize (lightPosition.xyz - placed.xyz);
    vec3 turnedNormal = normalize (mat3 (mvi) * normal.xyz);
    lightIntensity = dot (towardsLight, turnedNormal);
    gl_Position = projectionMatrix * viewMatrix * modelMatrix * position;
}
