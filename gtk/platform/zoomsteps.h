#pragma once
// The page zoom goes in fixed steps, 25 % to 500 %, as in Chromium.
#include <QtGlobal>
#include <array>

namespace zoomsteps {

inline constexpr std::array<qreal, 17> kSteps = {0.25, 0.33, 0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                                 1.25, 1.5,  1.75, 2.0,  2.5,  3.0, 4.0, 5.0};

// The next step above (direction > 0) or below (direction < 0) factor; a factor between
// steps moves to the nearest step in that direction, and the ends stay where they are.
inline qreal step(qreal factor, int direction)
{
    constexpr qreal slack = 0.001;
    if (direction > 0) {
        for (qreal s : kSteps)
            if (s > factor + slack)
                return s;
        return kSteps.back();
    }
    if (direction < 0) {
        for (auto it = kSteps.rbegin(); it != kSteps.rend(); ++it)
            if (*it < factor - slack)
                return *it;
        return kSteps.front();
    }
    return factor;
}

}
