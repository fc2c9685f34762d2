#include "alturas.hpp"

namespace talvora::danfe {

double altura_item(const LinhaItem& item) { return 2 * FOLGA_V + item.linhas * entrelinha(TAM_ITEM); }

double altura_abertura(const Diagramacao& d, Secao s) {
    if (s == Secao::Produtos) return ALTURA_TITULO + d.produtos.altura_cabecalho;
    if (s == Secao::InfoContinuacao) return ALTURA_TITULO + FOLGA_V + entrelinha(TAM_ROTULO);
    return ALTURA_TITULO;
}

double altura_issqn(const Diagramacao& d) {
    if (d.issqn.empty()) return 0;
    double h = ALTURA_TITULO;
    for (const LinhaCampos& l : d.issqn) h += l.altura;
    return h;
}

double altura_info(int linhas) {
    return ALTURA_TITULO + 2 * FOLGA_V + entrelinha(TAM_ROTULO) + linhas * entrelinha(TAM_INFO);
}

double inicio_pagina1(const Diagramacao& d) { return d.geo.topo_pagina1 + d.cabecalho.altura + ESPACO_CABECALHO; }

double inicio_continuacao(const Diagramacao& d) { return d.geo.topo + d.cabecalho.altura + ESPACO_CABECALHO; }

double altura_livre_pagina1(const Diagramacao& d) {
    double livre = d.geo.base - altura_issqn(d) - ALTURA_INFO_MINIMA - inicio_pagina1(d);
    for (Secao s : SECOES_DE_CAMPOS) {
        const std::vector<LinhaCampos>& linhas = linhas_de(d, s);
        if (linhas.empty()) continue;
        livre -= altura_abertura(d, s);
        for (const LinhaCampos& l : linhas) livre -= l.altura;
    }
    return livre;
}

}  // namespace talvora::danfe
