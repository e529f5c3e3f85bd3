// Flat colour: the vertex colour times the "color" uniform, placed by
// projection, view and model.
attribute vec4 position;
attribute vec4 sourceColour;

uniform mat4 projectionMatrix;
uniform mat4 viewMatrix;
uniform mat4 modelMatrix;
uniform vec4 color;

varying vec4 destinationColour;

void main()
{
    destinationColour = sourceColour * color;
    gl_Position = projectionMatrix * viewMatrix * modelMatrix * position;
}
