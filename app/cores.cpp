#include "cores.hpp"

#include <algorithm>
#include <cmath>

namespace talvora {

namespace {

double _linear(double canal) { return canal <= 0.04045 ? canal / 12.92 : std::pow((canal + 0.055) / 1.055, 2.4); }

double _luminancia(const QColor& cor) {
    return 0.2126 * _linear(cor.redF()) + 0.7152 * _linear(cor.greenF()) + 0.0722 * _linear(cor.blueF());
}

QColor _misturar(const QColor& a, const QColor& b, double parte_de_b) {
    const auto canal = [&](double x, double y) { return x + (y - x) * parte_de_b; };
    return QColor::fromRgbF(static_cast<float>(canal(a.redF(), b.redF())),
                            static_cast<float>(canal(a.greenF(), b.greenF())),
                            static_cast<float>(canal(a.blueF(), b.blueF())));
}

}  // namespace

double contraste(const QColor& a, const QColor& b) {
    const double la = _luminancia(a);
    const double lb = _luminancia(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor cor_legivel(const QColor& preferida, const QColor& fundo, double minimo) {
    if (contraste(preferida, fundo) >= minimo) return preferida;
    const QColor extremo =
        contraste(Qt::white, fundo) > contraste(Qt::black, fundo) ? QColor(Qt::white) : QColor(Qt::black);
    // Black or white itself reaches 4.5:1 against any background.
    constexpr int PASSOS = 40;
    for (int passo = 1; passo < PASSOS; ++passo) {
        // Rounded to whole 8-bit channels, as the colour is drawn.
        const QColor cor = _misturar(preferida, extremo, static_cast<double>(passo) / PASSOS).toRgb();
        const QColor desenhada(cor.red(), cor.green(), cor.blue());
        if (contraste(desenhada, fundo) >= minimo) return desenhada;
    }
    return extremo;
}

}  // namespace talvora
