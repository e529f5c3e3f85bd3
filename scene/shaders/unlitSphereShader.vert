#version 120
// As the flat colour, passing the vertex normal on in the mesh's own
// coordinates (the model matrix does not turn it).
attribute vec4 position;
attribute vec4 sourceColour;
attribute vec3 normal;

uniform mat4 projectionMatrix;
uniform mat4 viewMatrix;
uniform mat4 modelMatrix;
uniform vec4 color;

varying vec4 destinationColour;
varying vec3 surfaceNormal;

void main()
{
    destinationColour = sourceColour * color;
    surfaceNormal = normal;
    gl_Position = projectionMatrix * viewMatrix * modelMatrix * position;
}
