// Shell fur, vertex stage: every shell is the mesh pushed out along its
// normals by FurLength. Lighting uses two fixed points, not the scene's lights.
#version 110
#define NUM_LIGHTS 2

uniform mat4 mv;          // the camera's view matrix
uniform float FurLength;  // this shell's push-out distance
uniform float UVScale;
uniform float Layer;
uniform float elapsedTime;

varying vec3 normal;
varying vec3 lightDir[NUM_LIGHTS];

void main()
{
    vec4 P = vec4(gl_Vertex.xyz + gl_Normal * FurLength, 1.0);
    gl_TexCoord[0] = gl_MultiTexCoord0 * UVScale;
    gl_Position = gl_ModelViewProjectionMatrix * P;
    vec3 vVertex = vec3(gl_ModelViewMatrix * P);
    lightDir[0] = vec3(mv * -vec4(20.0, 150.0, 150.0, 1.0)) - vVertex;
    lightDir[1] = vec3(mv * -vec4(-20.0, -150.0, 150.0, 1.0)) - vVertex;
    normal = gl_NormalMatrix * gl_Normal;
}
