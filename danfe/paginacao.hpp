#pragma once
// Places the measured blocks on pages, once the budget of page 1 is set (orcamento.hpp).
#include "diagramacao.hpp"

namespace talvora::danfe {

// Fills in d.paginas, where the foot of page 1 stands, and the additional information
// wrapped into page 1's box and into its continuation on later pages.
void paginar(Diagramacao& d, const Medidor& medidor);

}  // namespace talvora::danfe
