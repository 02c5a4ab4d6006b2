#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The run's first check frame is its reference; every later one is compared
// with it pixel by pixel. Pixels are RGBA, 8 bits a channel; a pixel differs
// when any of its four bytes does. The buffers are made once, at the start.
class CheckFrameComparer {
public:
    explicit CheckFrameComparer(size_t pixelCount) : reference_(pixelCount * 4) {}

    struct Outcome {
        bool reference = false;   // this frame became the reference
        uint64_t differing = 0;   // pixels that differ from the reference
    };
    Outcome take(const uint8_t* rgba);

    bool hasReference() const { return haveReference_; }
    const std::vector<uint8_t>& reference() const { return reference_; }
    size_t pixelCount() const { return reference_.size() / 4; }

private:
    std::vector<uint8_t> reference_;
    bool haveReference_ = false;
};

// Pixels (4 bytes each) at which `a` and `b` differ.
uint64_t differingPixels(const uint8_t* a, const uint8_t* b, size_t pixelCount);
