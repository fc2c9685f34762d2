#include "support/pdf_minimo.hpp"

namespace talvora::teste {

std::string montar_pdf(const std::vector<std::string>& objetos, std::string_view versao,
                       std::string_view trailer_extra) {
    // The binary comment marks the file as binary for tools that look.
    std::string pdf = "%PDF-" + std::string(versao) + "\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> posicoes;
    for (std::size_t i = 0; i < objetos.size(); ++i) {
        posicoes.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objetos[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objetos.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t pos : posicoes) {
        const std::string numero = std::to_string(pos);
        pdf += std::string(10 - numero.size(), '0') + numero + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size " + std::to_string(objetos.size() + 1) + " /Root 1 0 R";
    if (!trailer_extra.empty()) pdf += " " + std::string(trailer_extra);
    pdf += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace talvora::teste
