#include "orcamento.hpp"

#include <algorithm>

#include "alturas.hpp"
#include "blocos.hpp"

namespace talvora::danfe {

namespace {

// Room kept on page 1 for the first items when the FATURA block takes its height.
constexpr double RESERVA_ITENS_RETRATO = 40, RESERVA_ITENS_PAISAGEM = 15;

// The height the FATURA block may take: page 1's rest, less the product table's opening,
// what its first items take (up to the reserve) and the FATURA block's own title.
double _altura_fatura(const Diagramacao& d) {
    double itens = 0;
    const double maximo = d.geo.paisagem ? RESERVA_ITENS_PAISAGEM : RESERVA_ITENS_RETRATO;
    for (std::size_t i = 0; i < d.produtos.itens.size() && itens < maximo; ++i)
        itens += altura_item(d.produtos.itens[i]);
    const double reserva = altura_abertura(d, Secao::Produtos) + std::min(itens, maximo) + ALTURA_TITULO;
    return altura_livre_pagina1(d) - reserva;
}

}  // namespace

void orcar_pagina1(Diagramacao& d, const Nota& nota, const Medidor& medidor) {
    BlocoFatura fatura = montar_fatura(nota, medidor, d.geo, _altura_fatura(d));
    d.fatura = std::move(fatura.linhas);
    d.fatura_continua = fatura.duplicatas < nota.duplicatas.size();
    d.info_paragrafos = paragrafos_info(nota, fatura.duplicatas);
}

}  // namespace talvora::danfe
