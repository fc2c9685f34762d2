#pragma once
// Classic PDF files put together by hand, for tests and benchmarks that need PDFs not made
// by our own renderers.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvora::teste {

// Header, the numbered objects, the cross-reference table and the trailer: `objetos[i]` is
// the body of object i + 1 (a dictionary, or a dictionary and its stream), object 1 must be
// the catalog; `trailer_extra` goes into the trailer dictionary (e.g. "/Info 7 0 R").
std::string montar_pdf(const std::vector<std::string>& objetos, std::string_view versao = "1.4",
                       std::string_view trailer_extra = {});

// One page of pdf_de_textos: its size and its one line of text.
struct PaginaTexto {
    double largura_pt;
    double altura_pt;
    std::string texto;  // plain ASCII without parentheses or backslashes
};

// How pdf_de_textos lays out its objects.
struct FormaPdf {
    std::string versao = "1.4";
    bool herdado = false;  // MediaBox and Resources on the page tree, not on the pages
    bool sumario = false;  // an outline with one entry per page
    // The bytes of a /FlateDecode content stream for every page instead of the text.
    std::optional<std::string> conteudo_comprimido{};
    // The bytes of a /FlateDecode 2 x 2 grey image that every page draws.
    std::optional<std::string> imagem_comprimida{};
};

// A small, valid PDF with one line of Helvetica text per page, at the top left.
std::string pdf_de_textos(const std::vector<PaginaTexto>& paginas, const FormaPdf& forma = {});

}  // namespace talvora::teste
