// Light 0: ambient, diffuse and specular (Phong); lights 1 and 2: diffuse
// only. The normal is used as interpolated, not renormalised. The sum's
// alpha of 3 is clamped to 1 by the framebuffer.
uniform vec3 viewPosition;

uniform vec3 light0Position;
uniform vec3 light0AmbientColor;
uniform vec3 light0DiffuseColor;
uniform vec3 light0SpecularColor;
uniform float light0SpecularReflectionExponent;
uniform float light0AmbientCoefficient;
uniform float light0DiffuseCoefficient;
uniform float light0SpecularCoefficient;

uniform vec3 light1Position;
uniform vec3 light1DiffuseColor;
uniform float light1DiffuseCoefficient;

uniform vec3 light2Position;
uniform vec3 light2DiffuseColor;
uniform float light2DiffuseCoefficient;

varying vec3 surfacePosition;
varying vec3 surfaceNormal;

float lambert (vec3 lightPosition)
{
    return max (0.0, dot (surfaceNormal, normalize (lightPosition - surfacePosition)));
}

void main()
{
    vec3 towardsLight0 = normalize (light0Position - surfacePosition);
    float diffuse0 = max (0.0, dot (surfaceNormal, towardsLight0));
    float specular0 = 0.0;
    if (diffuse0 > 0.0)
    {
        vec3 reflected = reflect (-towardsLight0, surfaceNormal);
        vec3 towardsEye = normalize (viewPosition - surfacePosition);
        specular0 = pow (max (dot (reflected, towardsEye), 0.0), light0SpecularReflectionExponent);
    }

    vec4 result0 = vec4 (light0AmbientColor * light0AmbientCoefficient
                             + diffuse0 * light0DiffuseColor * light0DiffuseCoefficient
                             + specular0 * light0SpecularColor * light0SpecularCoefficient,
                         1.0);
    vec4 result1 = vec4 (lambert (light1Position) * light1DiffuseColor * light1DiffuseCoefficient, 1.0);
    vec4 result2 = vec4 (lambert (light2Position) * light2DiffuseColor * light2DiffuseCoefficient, 1.0);

    gl_FragColor = result0 + result1 + result2;
}
