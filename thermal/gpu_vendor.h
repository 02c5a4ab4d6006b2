#pragma once

namespace thermal {

// Graphics processor makers as the temperature sources tell them apart; the
// numbers are those the machine description uses for its vendor codes.
enum class GpuVendor {
    Other = 0,
    Nvidia = 1,
    Amd = 2,
};

// From a PCI vendor id (0x10de, 0x1002); anything else, -1 included, is Other.
constexpr GpuVendor gpuVendorOfPciId(int pciVendorId)
{
    switch (pciVendorId) {
    case 0x10de: return GpuVendor::Nvidia;
    case 0x1002: return GpuVendor::Amd;
    default: return GpuVendor::Other;
    }
}

} // namespace thermal
