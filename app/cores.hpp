#pragma once
// Text colours that stay readable on whatever background the desktop's palette gives.
#include <QColor>

namespace talvora {

// The smallest contrast for normal text (WCAG 2, level AA).
inline constexpr double CONTRASTE_MINIMO = 4.5;

// The contrast ratio of two colours as WCAG 2 defines it, from 1 (same luminance) to 21
// (black on white).
double contraste(const QColor& a, const QColor& b);

// `preferida` when it reaches `minimo` against `fundo`; otherwise `preferida` mixed, in
// small steps, with black or white (whichever contrasts more with `fundo`) until it does,
// so the colour keeps its hue as far as it can.
QColor cor_legivel(const QColor& preferida, const QColor& fundo, double minimo = CONTRASTE_MINIMO);

}  // namespace talvora
