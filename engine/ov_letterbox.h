#pragma once

namespace Orvane_nsp {

// Where a frame of frameWidth x frameHeight goes on an output of
// outputWidth x outputHeight when it is scaled to cover as much of it as it
// can with its aspect kept: centred, the rest black bars (left and right, or
// top and bottom). In the output's pixels; empty for an empty frame or output.
struct ovLetterbox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
ovLetterbox ovLetterboxFor(int frameWidth, int frameHeight, int outputWidth, int outputHeight);

} // namespace Orvane_nsp
