// A quad laid out in the camera's screen plane: x along the camera's right
// (first row of the view's rotation), y along its up (second row), then
// placed by the model matrix.
attribute vec4 position;
attribute vec4 sourceColour;
attribute vec2 textureCoordIn;

uniform mat4 projectionMatrix;
uniform mat4 viewMatrix;
uniform mat4 modelMatrix;
uniform vec4 color;

varying vec4 destinationColour;
varying vec2 textureCoordOut;

void main()
{
    destinationColour = color * sourceColour;
    textureCoordOut = textureCoordIn;
    vec3 cameraRight = vec3 (viewMatrix[0][0], viewMatrix[1][0], viewMatrix[2][0]);
    vec3 cameraUp = vec3 (viewMatrix[0][1], viewMatrix[1][1], viewMatrix[2][1]);
    vec4 billboardPoint = vec4 (cameraRight * position.x + cameraUp * position.y, 1.0);
    gl_Position = projectionMatrix * viewMatrix * modelMatrix * billboardPoint;
}
