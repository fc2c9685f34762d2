#pragma once
// The heights of laid-out pieces that more than one step of the layout needs: the budget of
// page 1 (orcamento.cpp) and the pagination (paginacao.cpp) both measure with these, so the
// room one of them counts on is the room the other gives.
#include "diagramacao.hpp"

namespace talvora::danfe {

inline constexpr double ESPACO_CABECALHO = 1;  // mm between the header and what follows

// An item's strip in the product table.
double altura_item(const LinhaItem& item);
// A section's opening: its title, plus the column labels of the product table or the
// label of the continued additional information.
double altura_abertura(const Diagramacao& d, Secao s);
// The ISSQN block at the foot of page 1, its title included; 0 without ISSQN.
double altura_issqn(const Diagramacao& d);
// Page 1's additional information box holding `linhas` lines, its title and label included.
double altura_info(int linhas);

// Where what follows the header starts: on page 1, and on every later page.
double inicio_pagina1(const Diagramacao& d);
double inicio_continuacao(const Diagramacao& d);

// What is left on page 1 below the header, above the ISSQN and the smallest additional
// information box, once the field sections measured so far stand there with their titles.
double altura_livre_pagina1(const Diagramacao& d);

}  // namespace talvora::danfe
