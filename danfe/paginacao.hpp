#pragma once
// Places the measured blocks on pages, once the budget of page 1 is set (orcamento.hpp).
#include "diagramacao.hpp"

namespace talvora::danfe {

// Fills in d.paginas, the additional information as page 1's box holds it and as it
// continues, and where the foot of page 1 stands.
void paginar(Diagramacao& d, const Medidor& medidor);

}  // namespace talvora::danfe
