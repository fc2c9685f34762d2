#pragma once
// Draws the laid-out DANFE (diagramacao.hpp) page by page.
#include "diagramacao.hpp"

namespace talvora::danfe {

// Adds d.paginas' pages to `pdf` and draws them. Throws what the PDF layer throws.
void desenhar(const Diagramacao& d, DocumentoPdf& pdf);

}  // namespace talvora::danfe
