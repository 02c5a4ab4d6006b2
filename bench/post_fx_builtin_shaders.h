#pragma once

// The pass-through effect, used when the effect file does not give both
// shader texts: the scene picture copied to the window unchanged, so the pass
// then costs only the extra target. Only "sceneBuffer" is read; the other
// uniforms are declared so that an effect written against them links too.
inline constexpr char postFxBuiltinVertexShader[] = R"(#version 110
void main()
{
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = ftransform();
}
)";

inline constexpr char postFxBuiltinPixelShader[] = R"(#version 110
uniform sampler2D sceneBuffer;
uniform float elapsedTime;
uniform int sceneWidth;
uniform int sceneHeight;
void main()
{
    gl_FragColor = texture2D(sceneBuffer, gl_TexCoord[0].st);
}
)";
