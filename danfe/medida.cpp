#include "medida.hpp"

#include <algorithm>

#include "text_utils.hpp"

namespace talvora::danfe {

namespace {

constexpr std::string_view RETICENCIAS = "...";

// Text of XML values may carry carriage returns (&#13;) and tabs: lines break at line
// feeds only, tabs read as blanks.
std::string _normalizar(std::string_view texto) {
    std::string s(texto);
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\t') s[i] = ' ';
        if (s[i] == '\r') s[i] = (i + 1 < s.size() && s[i + 1] == '\n') ? ' ' : '\n';
    }
    return s;
}

bool _numero_formatado(std::string_view texto) {
    return texto.find_first_of("0123456789") != std::string_view::npos &&
           texto.find_first_not_of("0123456789.,-") == std::string_view::npos;
}

}  // namespace

// A formatted number too wide for its cell ("123.456.789,12") breaks after a thousands
// point, never inside a group of digits, so that no line reads as an amount of its own.
std::string Medidor::_quebrar_numero(std::string_view numero, double largura_mm, Fonte fonte, double tamanho) const {
    std::string resultado, linha;
    for (std::size_t ini = 0; ini < numero.size();) {
        const std::size_t ponto = numero.find('.', ini);
        const std::size_t fim = ponto == std::string_view::npos ? numero.size() : ponto + 1;
        const std::string_view grupo = numero.substr(ini, fim - ini);
        if (!linha.empty() && largura(linha + std::string(grupo), fonte, tamanho) > largura_mm) {
            resultado += linha + '\n';
            linha.clear();
        }
        linha += grupo;
        ini = fim;
    }
    return resultado + linha;
}

Texto Medidor::quebrar(std::string_view texto, double largura, Fonte fonte, double tamanho, Alinhamento alinhamento,
                       int max_linhas) const {
    Texto t;
    t.fonte = fonte;
    t.tamanho = tamanho;
    t.alinhamento = alinhamento;
    const bool limpo = texto.find_first_of("\t\r") == std::string_view::npos;
    const double util = std::max(largura, 1.0);
    if (_numero_formatado(texto) && this->largura(texto, fonte, tamanho) > util)
        t.linhas = _pdf.quebrar_linhas(_quebrar_numero(texto, util, fonte, tamanho), util, fonte, tamanho);
    else
        t.linhas = _pdf.quebrar_linhas(limpo ? texto : std::string_view(_normalizar(texto)), util, fonte, tamanho);
    if (max_linhas > 0 && t.linhas.size() > static_cast<std::size_t>(max_linhas)) {
        t.linhas.resize(static_cast<std::size_t>(max_linhas));
        std::string& ultima = t.linhas.back();
        // Drop whole code points from the end until the ellipsis fits.
        while (!ultima.empty() &&
               _pdf.largura_texto(std::string(ultima) + std::string(RETICENCIAS), fonte, tamanho) > largura) {
            std::size_t fim = ultima.size() - 1;
            while (fim > 0 && (static_cast<unsigned char>(ultima[fim]) & 0xC0) == 0x80) --fim;
            ultima.resize(fim);
        }
        ultima += RETICENCIAS;
    }
    return t;
}

LinhaCampos Medidor::linha(const std::vector<Campo>& campos, double x, double largura, double tamanho_valor) const {
    double soma = 0;
    for (const Campo& c : campos) soma += c.peso;
    LinhaCampos linha;
    double pos = x;
    for (std::size_t i = 0; i < campos.size(); ++i) {
        const Campo& c = campos[i];
        Celula cel;
        cel.x = pos;
        // The last cell ends exactly at the right edge, whatever the rounding.
        cel.largura = i + 1 == campos.size() ? x + largura - pos : largura * c.peso / soma;
        const double util = cel.largura - 2 * FOLGA_H;
        cel.rotulo = quebrar(c.rotulo, util, Fonte::TimesRoman, TAM_ROTULO, Alinhamento::Esquerda, MAX_LINHAS_CAMPO);
        cel.valor = quebrar(c.valor, util, c.fonte, tamanho_valor, c.alinhamento, MAX_LINHAS_CAMPO);
        linha.altura = std::max(linha.altura, 2 * FOLGA_V + cel.rotulo.altura() + cel.valor.altura());
        pos += cel.largura;
        linha.celulas.push_back(std::move(cel));
    }
    return linha;
}

}  // namespace talvora::danfe
