#pragma once
// Reading PDFs back as a user would meet them: the poppler tools, zbarimg and qpdf,
// run as programs (no shell), their output returned as plain values.
#include <filesystem>
#include <string>
#include <vector>

namespace talvora::teste {

struct Saida {
    int codigo = -1;    // exit status
    std::string texto;  // stdout
};

// Runs argv[0] found on PATH with the given arguments, without a shell.
Saida executar(const std::vector<std::string>& argv);

// pdftotext of the whole document (pagina 0) or of one page (from 1), in reading order
// unless `layout` keeps the physical layout.
std::string texto_pdf(const std::filesystem::path& pdf, int pagina = 0, bool layout = false);

struct Pagina {
    double largura_pt = 0;
    double altura_pt = 0;
};
struct InfoPdf {
    int paginas = 0;
    std::string titulo;
    std::vector<Pagina> tamanhos;  // one per page
};
InfoPdf info_pdf(const std::filesystem::path& pdf);

// Renders one page (from 1) with pdftoppm and decodes every barcode and QR Code on it
// with zbarimg; returns the decoded texts (zbarimg --raw), in the order it reports them.
std::vector<std::string> decodificar_codigos(const std::filesystem::path& pdf, int pagina = 1, int dpi = 300);

// qpdf --check: true when it reports no error (warnings included as failure).
bool qpdf_ok(const std::filesystem::path& pdf, std::string* relatorio = nullptr);

// A fresh, empty folder for one test, removed by the destructor.
class PastaTemporaria {
public:
    PastaTemporaria();
    ~PastaTemporaria();
    PastaTemporaria(const PastaTemporaria&) = delete;
    PastaTemporaria& operator=(const PastaTemporaria&) = delete;
    const std::filesystem::path& caminho() const { return _caminho; }
    std::filesystem::path operator/(const std::string& nome) const { return _caminho / nome; }

private:
    std::filesystem::path _caminho;
};

std::string ler_arquivo(const std::filesystem::path& caminho);
void escrever_arquivo(const std::filesystem::path& caminho, const std::string& conteudo);

// Every file of tests/corpus/ (real-world documents other projects published) ending in
// .xml, sorted.
std::vector<std::filesystem::path> arquivos_corpus();

}  // namespace talvora::teste
