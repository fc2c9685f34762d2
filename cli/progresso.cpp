#include "progresso.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace talvora {

namespace {

constexpr auto INTERVALO_DESENHO = std::chrono::milliseconds(100);

std::string _dois_digitos(long long n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string _tempo(double segundos) {
    const auto s = static_cast<long long>(std::ceil(segundos));
    if (s >= 3600) return std::to_string(s / 3600) + ":" + _dois_digitos(s / 60 % 60) + ":" + _dois_digitos(s % 60);
    return std::to_string(s / 60) + ":" + _dois_digitos(s % 60);
}

// One decimal below 100, with the decimal comma; whole numbers above.
std::string _taxa(double por_segundo) {
    char texto[32];
    const auto fim = por_segundo < 100
                         ? std::to_chars(texto, texto + sizeof texto, por_segundo, std::chars_format::fixed, 1).ptr
                         : std::to_chars(texto, texto + sizeof texto, std::llround(por_segundo)).ptr;
    std::string taxa(texto, fim);
    if (const auto ponto = taxa.find('.'); ponto != std::string::npos) taxa[ponto] = ',';
    return taxa;
}

}  // namespace

std::string fmt_progresso(std::size_t feitos, std::size_t total, double segundos) {
    std::string texto = std::to_string(feitos) + "/" + std::to_string(total) + " arquivos";
    if (feitos == 0 || segundos <= 0) return texto;
    const double por_segundo = static_cast<double>(feitos) / segundos;
    texto += "  " + _taxa(por_segundo) + " arquivos/s";
    if (feitos < total) texto += "  faltam " + _tempo(static_cast<double>(total - feitos) / por_segundo);
    return texto;
}

LinhaProgresso::LinhaProgresso(std::ostream& terminal, std::size_t total, bool ativa)
    : _terminal(terminal), _total(total), _ativa(ativa) {
    if (_ativa) _desenhar(fmt_progresso(0, _total, 0));
}

void LinhaProgresso::avancar(std::size_t feitos) {
    if (!_ativa) return;
    const auto agora = std::chrono::steady_clock::now();
    if (feitos < _total && agora - _ultimo_desenho < INTERVALO_DESENHO) return;
    _desenhar(fmt_progresso(feitos, _total, std::chrono::duration<double>(agora - _inicio).count()));
}

void LinhaProgresso::apagar() {
    if (!_ativa || _largura == 0) return;
    _terminal << '\r' << std::string(_largura, ' ') << '\r' << std::flush;
    _largura = 0;
}

void LinhaProgresso::_desenhar(const std::string& texto) {
    // Spaces cover what a longer previous line left on the right.
    _terminal << '\r' << texto;
    if (texto.size() < _largura) _terminal << std::string(_largura - texto.size(), ' ');
    _terminal << std::flush;
    _largura = std::max(_largura, texto.size());
    _ultimo_desenho = std::chrono::steady_clock::now();
}

}  // namespace talvora
