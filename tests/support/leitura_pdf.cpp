#include "support/leitura_pdf.hpp"

#include <charconv>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "support/pasta_temporaria.hpp"
#include "support/processos.hpp"

namespace talvora::teste {

namespace fs = std::filesystem;

namespace {

// Every PDF a test reads back passes qpdf --check, once per version of the file.
void _conferir_estrutura(const fs::path& pdf) {
    static std::mutex mutex;
    static std::set<std::tuple<std::string, std::uintmax_t, fs::file_time_type>> conferidos;
    std::error_code ec;
    const auto chave = std::make_tuple(pdf.string(), fs::file_size(pdf, ec), fs::last_write_time(pdf, ec));
    if (ec) return;  // no file: the reading itself reports it
    {
        std::lock_guard trava(mutex);
        if (!conferidos.insert(chave).second) return;
    }
    std::string relatorio;
    if (!qpdf_ok(pdf, &relatorio))
        throw std::runtime_error("qpdf --check falhou em " + pdf.string() + ":\n" + relatorio);
}

}  // namespace

std::string texto_pdf(const fs::path& pdf, int pagina, bool layout) {
    _conferir_estrutura(pdf);
    std::vector<std::string> argv = {"pdftotext", "-enc", "UTF-8"};
    if (layout) argv.push_back("-layout");
    if (pagina > 0) {
        argv.insert(argv.end(), {"-f", std::to_string(pagina), "-l", std::to_string(pagina)});
    }
    argv.insert(argv.end(), {pdf.string(), "-"});
    return executar(argv).texto;
}

std::string texto_corrido(const std::string& texto) {
    std::string r;
    bool espaco = false;
    for (char c : texto) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\f' || c == '\r') {
            espaco = true;
            continue;
        }
        if (espaco && !r.empty()) r += ' ';
        espaco = false;
        r += c;
    }
    return r;
}

namespace {

double _ler_double(std::string_view s) {
    double v = 0;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

}  // namespace

InfoPdf info_pdf(const fs::path& pdf) {
    _conferir_estrutura(pdf);
    InfoPdf info;
    const Saida s = executar({"pdfinfo", "-f", "1", "-l", "100000", pdf.string()});
    std::istringstream linhas(s.texto);
    std::string linha;
    while (std::getline(linhas, linha)) {
        const auto dois_pontos = linha.find(':');
        if (dois_pontos == std::string::npos) continue;
        const std::string chave = linha.substr(0, dois_pontos);
        std::string valor = linha.substr(dois_pontos + 1);
        valor.erase(0, valor.find_first_not_of(' '));
        if (chave == "Pages") {
            info.paginas = static_cast<int>(_ler_double(valor));
        } else if (chave == "Title") {
            info.titulo = valor;
        } else if (chave.rfind("Page ", 0) == 0 && chave.find("size") != std::string::npos) {
            // "Page    1 size: 226.77 x 841.89 pts"
            const auto x = valor.find(" x ");
            if (x == std::string::npos) continue;
            Pagina p;
            p.largura_pt = _ler_double(valor.substr(0, x));
            p.altura_pt = _ler_double(valor.substr(x + 3));
            info.tamanhos.push_back(p);
        }
    }
    return info;
}

std::vector<std::string> decodificar_codigos(const fs::path& pdf, int pagina, int dpi,
                                             const std::optional<Regiao>& regiao) {
    _conferir_estrutura(pdf);
    PastaTemporaria pasta;
    const fs::path prefixo = pasta / "pagina";
    std::vector<std::string> argv = {
        "pdftoppm", "-png", "-r", std::to_string(dpi), "-f", std::to_string(pagina), "-l", std::to_string(pagina)};
    if (regiao) {
        const auto pixels = [dpi](double pt) { return std::to_string(static_cast<int>(pt / 72 * dpi)); };
        argv.insert(argv.end(), {"-x", pixels(regiao->x_pt), "-y", pixels(regiao->y_pt), "-W",
                                 pixels(regiao->largura_pt), "-H", pixels(regiao->altura_pt)});
    }
    argv.insert(argv.end(), {"-singlefile", pdf.string(), prefixo.string()});
    executar(argv);
    const Saida s = executar({"zbarimg", "--raw", "-q", (pasta / "pagina.png").string()});
    std::vector<std::string> codigos;
    std::istringstream linhas(s.texto);
    std::string linha;
    while (std::getline(linhas, linha))
        if (!linha.empty()) codigos.push_back(linha);
    return codigos;
}

bool qpdf_ok(const fs::path& pdf, std::string* relatorio) {
    const Saida s = executar({"qpdf", "--check", pdf.string()});
    if (relatorio) *relatorio = s.texto;
    // Exit status 0: no errors and no warnings; 3 means warnings only.
    return s.codigo == 0;
}

}  // namespace talvora::teste
