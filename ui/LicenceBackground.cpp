/*
 * Mixes the window and button-face colours, takes most of the saturation out and returns a
 * COLORREF. The mix is made in RGB, the saturation is changed in HSL, and the result is converted
 * back to bytes. LicenceBackgroundColourFor feeds in the system colours and then asks the window's
 * device context for its nearest match.
 */
#include "ui/LicenceBackground.h"

#include <algorithm>
#include <cmath>

#include "ui/GdiScope.h"

namespace {
constexpr double WindowShare = 0.6;
// Leaves 34 percent of the saturation.
constexpr double SaturationAdjustment = -0.66;

struct Rgb
{
    double r, g, b;
};

// All three run from 0 to 1; a hue of 1 is a full turn.
struct Hsl
{
    double h, s, l;
};

Rgb ToRgb(COLORREF colour)
{
    return {GetRValue(colour) / 255.0, GetGValue(colour) / 255.0, GetBValue(colour) / 255.0};
}

Hsl ToHsl(const Rgb& c)
{
    const double high = std::max({c.r, c.g, c.b});
    const double low = std::min({c.r, c.g, c.b});
    Hsl result{0.0, 0.0, (high + low) / 2.0};
    // A grey has no range to divide by, so hue and saturation stay 0.
    if (!(high > low))
        return result;
    const double range = high - low;
    result.s = result.l <= 0.5 ? range / (high + low) : range / (2.0 - high - low);
    // The largest channel by comparing the channels themselves: on x87 a computed maximum need not compare
    // equal to the channel it came from.
    double hue;
    if (c.r >= c.g && c.r >= c.b)
        hue = (c.g - c.b) / range;
    else if (c.g >= c.b)
        hue = 2.0 + (c.b - c.r) / range;
    else
        hue = 4.0 + (c.r - c.g) / range;
    // Red with more blue than green comes out negative: channels 1, 0, 0.5 give -0.5 / 6, which
    // wraps to about 0.917.
    hue /= 6.0;
    if (hue < 0.0)
        hue += 1.0;
    result.h = hue;
    return result;
}

// Rises from p to q in the first sixth of the turn, holds q up to the half and falls back to p at
// two thirds.
double HueChannel(double p, double q, double t)
{
    if (t < 0.0)
        t += 1.0;
    if (t > 1.0)
        t -= 1.0;
    if (t < 1.0 / 6.0)
        return p + (q - p) * 6.0 * t;
    if (t < 0.5)
        return q;
    if (t < 2.0 / 3.0)
        return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
    return p;
}

Rgb ToRgb(const Hsl& c)
{
    if (c.s == 0.0)
        return {c.l, c.l, c.l};
    const double q = c.l < 0.5 ? c.l * (1.0 + c.s) : c.l + c.s - c.l * c.s;
    const double p = 2.0 * c.l - q;
    return {HueChannel(p, q, c.h + 1.0 / 3.0), HueChannel(p, q, c.h), HueChannel(p, q, c.h - 1.0 / 3.0)};
}

// A negative amount takes that share of the saturation away, a positive one adds that share of what is
// missing to full saturation.
double AdjustSaturation(double s, double amount)
{
    return amount < 0.0 ? s + amount * s : s + amount * (1.0 - s);
}

// Rounds nearly every fraction up: 100.2 becomes 100.69 and then 101, while an exact 100 stays
// 100.
BYTE ToByte(double channel)
{
    return static_cast<BYTE>(std::clamp(std::lround(channel * 255.0 + 0.49), 0L, 255L));
}
} // namespace

COLORREF LicenceBackgroundColour(COLORREF buttonFace, COLORREF windowColour)
{
    const Rgb face = ToRgb(buttonFace);
    const Rgb window = ToRgb(windowColour);
    // A window channel of 255 and a face channel of 240 give 153 + 96 = 249.
    const Rgb mix{WindowShare * window.r + (1.0 - WindowShare) * face.r,
                  WindowShare * window.g + (1.0 - WindowShare) * face.g,
                  WindowShare * window.b + (1.0 - WindowShare) * face.b};
    Hsl hsl = ToHsl(mix);
    hsl.s = AdjustSaturation(hsl.s, SaturationAdjustment);
    const Rgb result = ToRgb(hsl);
    return RGB(ToByte(result.r), ToByte(result.g), ToByte(result.b));
}

COLORREF LicenceBackgroundColourFor(HWND window)
{
    const COLORREF wanted = LicenceBackgroundColour(GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_WINDOW));
    AutoReleaseDC dc(window);
    if (!dc)
        return wanted;
    const COLORREF nearest = GetNearestColor(dc.Get(), wanted);
    return nearest == CLR_INVALID ? wanted : nearest;
}
