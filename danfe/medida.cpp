#include "medida.hpp"

#include <algorithm>
#include <cmath>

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

// The largest size, in tenths of a point and at most `tamanho`, at which text `largura_1pt`
// mm wide at 1 pt fits in `largura` mm.
double _tamanho_que_cabe(double largura_1pt, double largura, double tamanho) {
    if (largura_1pt <= 0) return tamanho;
    return std::min(tamanho, std::floor(largura / largura_1pt * 10 + 1e-9) / 10);
}

// "6.522,9200000000" gives "6.522,9200": the value is the same, only its written precision
// beyond the fourth decimal goes.
std::string _sem_zeros_alem_da_quarta_casa(std::string_view numero) {
    std::string s(numero);
    const std::size_t virgula = s.find(',');
    if (virgula == std::string::npos) return s;
    while (s.size() > virgula + 5 && s.back() == '0') s.pop_back();
    return s;
}

constexpr std::string_view SEPARADORES = " -_/.,;:";

// The pieces a code may be broken into, each ending just after a separator and the blank
// that follows it: "CUR-90-060" gives "CUR-", "90-", "060"; "NOME / RAZÃO" gives "NOME ",
// "/ ", "RAZÃO". Control characters read as blanks, and a run of blanks as one.
std::vector<std::string> _pedacos(std::string_view texto) {
    std::vector<std::string> pedacos(1);
    for (char c : texto) {
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
        if (c == ' ' && pedacos.back().empty()) {
            if (pedacos.size() > 1 && pedacos[pedacos.size() - 2].back() != ' ') pedacos[pedacos.size() - 2] += ' ';
            continue;
        }
        pedacos.back() += c;
        if (SEPARADORES.find(c) != std::string_view::npos) pedacos.emplace_back();
    }
    if (pedacos.back().empty() && pedacos.size() > 1) pedacos.pop_back();
    return pedacos;
}

std::string_view _sem_brancos_a_direita(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

bool numero_formatado(std::string_view texto) {
    return texto.find_first_of("0123456789") != std::string_view::npos &&
           texto.find_first_not_of("0123456789.,-") == std::string_view::npos;
}

std::vector<double> repartir(const std::vector<double>& pesos, const std::vector<double>& minimos, double total) {
    const std::size_t n = pesos.size();
    std::vector<double> larguras(n, 0);
    double soma_pesos = 0, soma_minimos = 0;
    for (std::size_t i = 0; i < n; ++i) {
        soma_pesos += pesos[i];
        soma_minimos += i < minimos.size() ? minimos[i] : 0;
    }
    if (n == 0 || soma_pesos <= 0) return larguras;
    // Minimums that cannot all be met would squeeze the other parts to nothing: the plain
    // shares are kept, and what does not fit is set smaller by its own cell.
    std::vector<bool> no_minimo(n, false);
    if (soma_minimos > total + 1e-9) {
        for (std::size_t i = 0; i < n; ++i) larguras[i] = total * pesos[i] / soma_pesos;
        return larguras;
    }
    for (bool mudou = true; mudou;) {
        mudou = false;
        double livre = total, pesos_livres = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (no_minimo[i])
                livre -= minimos[i];
            else
                pesos_livres += pesos[i];
        for (std::size_t i = 0; i < n; ++i) {
            if (no_minimo[i]) continue;
            larguras[i] = pesos_livres > 0 ? livre * pesos[i] / pesos_livres : 0;
            if (i < minimos.size() && larguras[i] < minimos[i] - 1e-9) {
                no_minimo[i] = true;
                mudou = true;
            }
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        if (no_minimo[i]) larguras[i] = minimos[i];
    return larguras;
}

Texto Medidor::quebrar(std::string_view texto, double largura, Fonte fonte, double tamanho, Alinhamento alinhamento,
                       int max_linhas) const {
    Texto t;
    t.fonte = fonte;
    t.tamanho = tamanho;
    t.alinhamento = alinhamento;
    const bool limpo = texto.find_first_of("\t\r") == std::string_view::npos;
    const double util = std::max(largura, 1.0);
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

Texto Medidor::numero(std::string_view texto, double largura, Fonte fonte, double tamanho, double tamanho_minimo,
                      Alinhamento alinhamento) const {
    Texto t{{std::string(texto)}, fonte, tamanho, alinhamento};
    double cabe = _tamanho_que_cabe(this->largura(texto, fonte, 1), largura, tamanho);
    if (cabe < tamanho_minimo) {
        std::string curto = _sem_zeros_alem_da_quarta_casa(texto);
        if (curto.size() < texto.size()) {
            cabe = _tamanho_que_cabe(this->largura(curto, fonte, 1), largura, tamanho);
            t.linhas.front() = std::move(curto);
        }
    }
    // Below the minimum only when nothing else keeps the number whole; never below 1 pt.
    t.tamanho = std::max(cabe, 1.0);
    return t;
}

Texto Medidor::codigo(std::string_view texto, double largura, Fonte fonte, double tamanho, double tamanho_minimo,
                      Alinhamento alinhamento) const {
    Texto t{{}, fonte, tamanho, alinhamento};
    const std::vector<std::string> pedacos = _pedacos(texto);
    std::string inteiro;
    for (const std::string& p : pedacos) inteiro += p;
    const std::string_view uma_linha = _sem_brancos_a_direita(inteiro);
    const double cabe = _tamanho_que_cabe(this->largura(uma_linha, fonte, 1), largura, tamanho);
    if (cabe >= tamanho_minimo) {
        t.tamanho = cabe;
        t.linhas.emplace_back(uma_linha);
        return t;
    }
    t.tamanho = tamanho_minimo;
    std::string linha;
    const auto fechar = [&] {
        const std::string_view l = _sem_brancos_a_direita(linha);
        if (this->largura(l, fonte, t.tamanho) <= largura + 1e-9) {
            t.linhas.emplace_back(l);
        } else {
            // A piece wider than the line even at the smallest size: cut, the last resort.
            for (std::string& parte : _pdf.quebrar_linhas(l, std::max(largura, 1.0), fonte, t.tamanho))
                t.linhas.push_back(std::move(parte));
        }
        linha.clear();
    };
    for (const std::string& p : pedacos) {
        if (!linha.empty() && this->largura(_sem_brancos_a_direita(linha + p), fonte, t.tamanho) > largura + 1e-9)
            fechar();
        linha += p;
    }
    fechar();
    return t;
}

double Medidor::largura_maior_pedaco(std::string_view texto, Fonte fonte, double tamanho) const {
    double maior = 0;
    for (const std::string& p : _pedacos(texto))
        maior = std::max(maior, largura(_sem_brancos_a_direita(p), fonte, tamanho));
    return maior;
}

double Medidor::largura_numero(std::string_view texto, Fonte fonte, double tamanho) const {
    return largura(_sem_zeros_alem_da_quarta_casa(texto), fonte, tamanho);
}

double Medidor::largura_minima(const Campo& campo, double tamanho) const {
    return numero_formatado(campo.valor) ? largura(campo.valor, campo.fonte, tamanho) + 2 * FOLGA_H : 0;
}

LinhaCampos Medidor::linha(const std::vector<Campo>& campos, double x, double largura, double tamanho_valor) const {
    std::vector<double> pesos, minimos;
    for (const Campo& c : campos) {
        pesos.push_back(c.peso);
        minimos.push_back(largura_minima(c, tamanho_valor));
    }
    return linha(campos, x, repartir(pesos, minimos, largura), tamanho_valor);
}

LinhaCampos Medidor::linha(const std::vector<Campo>& campos, double x, const std::vector<double>& larguras,
                           double tamanho_valor) const {
    LinhaCampos linha;
    double pos = x, fim = x;
    for (double l : larguras) fim += l;
    for (std::size_t i = 0; i < campos.size(); ++i) {
        const Campo& c = campos[i];
        Celula cel;
        cel.x = pos;
        // The last cell ends exactly at the right edge, whatever the rounding.
        cel.largura = i + 1 == campos.size() ? fim - pos : larguras[i];
        const double util = cel.largura - 2 * FOLGA_H;
        cel.rotulo = codigo(c.rotulo, util, Fonte::TimesRoman, TAM_ROTULO, TAM_ROTULO);
        cel.valor = numero_formatado(c.valor)
                        ? numero(c.valor, util, c.fonte, tamanho_valor, tamanho_valor, c.alinhamento)
                        : quebrar(c.valor, util, c.fonte, tamanho_valor, c.alinhamento, MAX_LINHAS_CAMPO);
        linha.altura_rotulos = std::max(linha.altura_rotulos, cel.rotulo.altura());
        pos += cel.largura;
        linha.celulas.push_back(std::move(cel));
    }
    for (const Celula& cel : linha.celulas)
        linha.altura = std::max(linha.altura, 2 * FOLGA_V + linha.altura_rotulos + cel.valor.altura());
    return linha;
}

}  // namespace talvora::danfe
