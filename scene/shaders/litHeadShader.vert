#version 120
// The head: surface position and normal in model space for three lights.
// The vertex colour is not used.
attribute vec3 position;
attribute vec3 normal;

uniform mat4 projectionMatrix;
uniform mat4 viewMatrix;
uniform mat4 modelMatrix;
uniform mat4 normalMatrix;

varying vec3 surfacePosition;
varying vec3 surfaceNormal;

void main()
{
    vec4 placed = modelMatrix * vec4 (position, 1.0);
    surfacePosition = placed.xyz / placed.w;
    surfaceNormal = normalize ((normalMatrix * vec4 (normal, 0.0)).xyz);
    gl_Position = projectionMatrix * (viewMatrix * placed);
}
