#pragma once
// Window definitions give positions in twips; 15 twips are one logical pixel.
#include <cmath>

namespace twips {
inline constexpr float kPerPixel = 15.0f;

inline int toPixels(float t) { return static_cast<int>(std::lround(t / kPerPixel)); }
inline float fromPixels(int px) { return static_cast<float>(px) * kPerPixel; }
}
