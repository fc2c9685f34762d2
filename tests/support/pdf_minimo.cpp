#include "support/pdf_minimo.hpp"

#include <charconv>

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

namespace {

std::string _num(double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace

std::string pdf_de_textos(const std::vector<PaginaTexto>& paginas, const FormaPdf& forma) {
    // 1 catalog, 2 page tree, 3 font, 4 outline root, then a page and its content per page,
    // then one outline entry per page.
    const int n = static_cast<int>(paginas.size());
    auto pagina_obj = [](int i) { return 5 + 2 * i; };
    auto item_obj = [n](int i) { return 5 + 2 * n + i; };
    std::vector<std::string> objs;
    objs.push_back("<< /Type /Catalog /Pages 2 0 R" + std::string(forma.sumario ? " /Outlines 4 0 R" : "") + " >>");
    std::string kids;
    for (int i = 0; i < n; ++i) kids += std::to_string(pagina_obj(i)) + " 0 R ";
    std::string arvore = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n);
    const int imagem_obj = 5 + 3 * n;  // after the outline entries
    const std::string recursos =
        "/Resources << /Font << /F1 3 0 R >>" +
        (forma.imagem_comprimida ? " /XObject << /Im1 " + std::to_string(imagem_obj) + " 0 R >>" : std::string()) +
        " >>";
    auto caixa = [](const PaginaTexto& p) {
        return "/MediaBox [0 0 " + _num(p.largura_pt) + " " + _num(p.altura_pt) + "]";
    };
    if (forma.herdado && n > 0) arvore += " " + caixa(paginas[0]) + " " + recursos;
    objs.push_back(arvore + " >>");
    objs.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    objs.push_back(n ? "<< /Type /Outlines /First " + std::to_string(item_obj(0)) + " 0 R /Last " +
                           std::to_string(item_obj(n - 1)) + " 0 R /Count " + std::to_string(n) + " >>"
                     : "<< /Type /Outlines /Count 0 >>");
    for (int i = 0; i < n; ++i) {
        const PaginaTexto& p = paginas[static_cast<std::size_t>(i)];
        std::string pagina = "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(pagina_obj(i) + 1) + " 0 R";
        if (!forma.herdado) pagina += " " + caixa(p) + " " + recursos;
        objs.push_back(pagina + " >>");
        std::string conteudo = "BT /F1 10 Tf 10 " + _num(p.altura_pt - 30) + " Td (" + p.texto + ") Tj ET";
        if (forma.imagem_comprimida) conteudo += " q 20 0 0 20 50 50 cm /Im1 Do Q";
        std::string filtro;
        if (forma.conteudo_comprimido) {
            conteudo = *forma.conteudo_comprimido;
            filtro = " /Filter /FlateDecode";
        }
        objs.push_back("<< /Length " + std::to_string(conteudo.size()) + filtro + " >>\nstream\n" + conteudo +
                       "\nendstream");
    }
    for (int i = 0; i < n; ++i) {
        std::string item = "<< /Title (Pagina " + std::to_string(i + 1) + ") /Parent 4 0 R /Dest [" +
                           std::to_string(pagina_obj(i)) + " 0 R /Fit]";
        if (i > 0) item += " /Prev " + std::to_string(item_obj(i - 1)) + " 0 R";
        if (i + 1 < n) item += " /Next " + std::to_string(item_obj(i + 1)) + " 0 R";
        objs.push_back(item + " >>");
    }
    if (forma.imagem_comprimida)
        objs.push_back(
            "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 "
            "/Filter /FlateDecode /Length " +
            std::to_string(forma.imagem_comprimida->size()) + " >>\nstream\n" + *forma.imagem_comprimida +
            "\nendstream");

    return montar_pdf(objs, forma.versao);
}

}  // namespace talvora::teste
