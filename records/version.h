/*
 * Product name and version numbers, as compile-time constants for messages.
 */
#pragma once

inline constexpr const char* productName = "Tuftrun";
inline constexpr int versionMajor = 1;
inline constexpr int versionMinor = 6;
inline constexpr int versionPatch = 0;
