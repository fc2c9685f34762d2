#pragma once
// The DANFCE: the 80 mm receipt of an NFC-e (model 65), drawn from the parsed tree.
#include <string>

#include "xml_utils.hpp"

namespace talvora {

// Draws the whole receipt in memory and returns the PDF bytes. Throws Erro (or the
// formatters' errors) with a Portuguese message; nothing is written anywhere.
std::string renderizar_danfce(const Elemento& xml_root);

// Renders and then writes the PDF to `output_path`. A failure before the write leaves no
// file at `output_path`.
void gerar_danfce(const Elemento& xml_root, const std::string& output_path);

}  // namespace talvora
