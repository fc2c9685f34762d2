#pragma once
// The budget of page 1, between measuring the blocks and placing them: every block stands on
// page 1, so the FATURA block gets what the page spares once the others and room for the
// first items are in place; the duplicatas it cannot show continue in the additional
// information.
#include "diagramacao.hpp"
#include "nota.hpp"

namespace talvora::danfe {

// Fills in what montar_blocos left to the budget: the FATURA block's rows, whether it
// continues, and the additional information's paragraphs.
void orcar_pagina1(Diagramacao& d, const Nota& nota, const Medidor& medidor);

}  // namespace talvora::danfe
