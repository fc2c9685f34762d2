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

// The words of a code or label: what blanks separate (control characters count as blanks).
std::vector<std::string_view> _palavras(std::string_view texto) {
    std::vector<std::string_view> palavras;
    constexpr std::string_view BRANCOS = " \t\n\r";
    for (std::size_t ini = texto.find_first_not_of(BRANCOS); ini != std::string_view::npos;) {
        const std::size_t fim = std::min(texto.find_first_of(BRANCOS, ini), texto.size());
        palavras.push_back(texto.substr(ini, fim - ini));
        ini = texto.find_first_not_of(BRANCOS, fim);
    }
    return palavras;
}

// True when `texto` is its words joined by single blanks: what _palavras gives, joined
// again, is the text itself.
bool _palavras_separadas(std::string_view texto) {
    if (texto.empty() || texto.front() == ' ' || texto.back() == ' ') return false;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if (c == '\t' || c == '\n' || c == '\r' || (c == ' ' && texto[i + 1] == ' ')) return false;
    }
    return true;
}

// A word too wide for its line in pieces, each ending right after a separator: "CUR-90-060"
// gives "CUR-", "90-", "060".
std::vector<std::string_view> _pedacos(std::string_view palavra) {
    constexpr std::string_view SEPARADORES = "-_/.,;:";
    std::vector<std::string_view> pedacos;
    std::size_t ini = 0;
    for (std::size_t i = 0; i < palavra.size(); ++i)
        if (SEPARADORES.find(palavra[i]) != std::string_view::npos && i + 1 < palavra.size()) {
            pedacos.push_back(palavra.substr(ini, i + 1 - ini));
            ini = i + 1;
        }
    pedacos.push_back(palavra.substr(ini));
    return pedacos;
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
    // Minimums that cannot all be met would squeeze the other parts to nothing.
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
    t.linhas = quebrar_linhas(limpo ? texto : std::string_view(_normalizar(texto)), util, fonte, tamanho);
    if (max_linhas > 0 && t.linhas.size() > static_cast<std::size_t>(max_linhas)) {
        t.linhas.resize(static_cast<std::size_t>(max_linhas));
        std::string& ultima = t.linhas.back();
        // Drop whole code points from the end until the ellipsis fits.
        while (!ultima.empty() &&
               largura_texto(std::string(ultima) + std::string(RETICENCIAS), fonte, tamanho) > largura) {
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
    // Words already one blank apart (every label) are the whole text as it stands.
    if (_palavras_separadas(texto)) {
        const double cabe = _tamanho_que_cabe(this->largura(texto, fonte, 1), largura, tamanho);
        if (cabe >= tamanho_minimo) {
            t.tamanho = cabe;
            t.linhas.emplace_back(texto);
            return t;
        }
    }
    const std::vector<std::string_view> palavras = _palavras(texto);
    std::string inteiro;
    for (std::string_view p : palavras) inteiro.append(inteiro.empty() ? "" : " ").append(p);
    const double cabe = _tamanho_que_cabe(this->largura(inteiro, fonte, 1), largura, tamanho);
    if (cabe >= tamanho_minimo) {
        t.tamanho = cabe;
        t.linhas.push_back(std::move(inteiro));
        return t;
    }
    t.tamanho = tamanho_minimo;
    const auto cabe_na_linha = [&](std::string_view s) { return this->largura(s, fonte, t.tamanho) <= largura + 1e-9; };
    // Words go whole onto lines; only a word wider than a line is broken, after its
    // separators; only a piece wider than a line is cut.
    std::string linha;
    const auto anexar = [&](std::string_view pedaco, bool com_branco) {
        std::string junto = linha;
        if (!junto.empty() && com_branco) junto += ' ';
        junto += pedaco;
        if (linha.empty() || cabe_na_linha(junto)) {
            linha = std::move(junto);
            return;
        }
        t.linhas.push_back(std::move(linha));
        linha = std::string(pedaco);
    };
    for (std::string_view palavra : palavras) {
        if (cabe_na_linha(palavra)) {
            anexar(palavra, true);
            continue;
        }
        bool primeiro = true;
        for (std::string_view pedaco : _pedacos(palavra)) {
            anexar(pedaco, primeiro);
            primeiro = false;
        }
    }
    t.linhas.push_back(std::move(linha));
    for (std::size_t i = 0; i < t.linhas.size(); ++i) {
        if (cabe_na_linha(t.linhas[i])) continue;
        // A piece wider than the line even at the smallest size: cut, the last resort.
        std::vector<std::string> partes = quebrar_linhas(t.linhas[i], std::max(largura, 1.0), fonte, t.tamanho);
        t.linhas.erase(t.linhas.begin() + static_cast<std::ptrdiff_t>(i));
        t.linhas.insert(t.linhas.begin() + static_cast<std::ptrdiff_t>(i), partes.begin(), partes.end());
        i += partes.size() - 1;
    }
    return t;
}

double Medidor::largura_maior_palavra(std::string_view texto, Fonte fonte, double tamanho) const {
    double maior = 0;
    for (std::string_view p : _palavras(texto)) maior = std::max(maior, largura(p, fonte, tamanho));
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
        if (c.rotulo.empty()) cel.rotulo.linhas.clear();  // a cell without a label keeps no room for one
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
