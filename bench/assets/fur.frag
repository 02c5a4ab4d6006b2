// Shell fur, pixel stage: the colour picture darkened by this layer's strand
// dots, visible only where a dot is and fainter toward the tips.
#version 110
#define NUM_LIGHTS 2

uniform sampler2D tigerMap; // unit 0: the fur colour picture
uniform sampler2D furMap;   // unit 1: this shell's layer of strand dots
uniform float Layer;        // (shell + 1) / shell count

varying vec3 normal;
varying vec3 lightDir[NUM_LIGHTS];

void main()
{
    vec3 N = normalize(normal);
    vec3 tigerColour = texture2D(tigerMap, gl_TexCoord[0].st).rgb;
    vec4 furColour = texture2D(furMap, gl_TexCoord[0].st);
    furColour.a = furColour.a * pow(1.0 - Layer, 1.2);
    tigerColour = tigerColour * furColour.rgb;

    vec3 colour = vec3(0.0);
    for (int i = 0; i < NUM_LIGHTS; ++i) {
        vec3 L = normalize(lightDir[i]);
        colour += gl_LightSource[i].ambient.rgb * gl_FrontMaterial.ambient.rgb * tigerColour;
        float lambert = clamp(dot(N, L), 0.0, 1.0);
        colour += gl_LightSource[i].diffuse.rgb * gl_FrontMaterial.diffuse.rgb * lambert * tigerColour;
    }
    gl_FragColor = vec4(colour, furColour.a);
}
