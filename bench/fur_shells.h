#pragma once
#include <cstdint>

// Which layer texture and how far out each fur shell is drawn, in single
// precision as the frame loop computes them.

// (shell + 1) / shellCount: the outermost shell is at 1.0, none at 0.
inline float furShellLayer(int32_t shell, int32_t shellCount)
{
    return float(shell + 1) / float(shellCount);
}

inline float furShellLength(int32_t shell, int32_t shellCount, float maxFurLength)
{
    const float layer = furShellLayer(shell, shellCount);
    return layer * maxFurLength;
}

// textureCount x t, truncated, with t = shell / shellCount in single
// precision. That puts 70/100 and 90/100 just below 0.7 and 0.9, so shell 70
// of 100 still draws with texture 6 and shell 90 with texture 8. The product
// is formed in double precision: a float product would round 6.9999999 up to 7.
inline int32_t furShellTexture(int32_t shell, int32_t shellCount, int32_t textureCount)
{
    const float t = float(shell) / float(shellCount);
    return int32_t(double(textureCount) * double(t));
}
