#include "support/ferramentas_pdf.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace talvora::teste {

namespace fs = std::filesystem;

Saida executar(const std::vector<std::string>& argv) {
    int canal[2];
    if (pipe(canal) != 0) throw std::runtime_error("pipe falhou");
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, canal[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&acoes, canal[0]);
    posix_spawn_file_actions_addopen(&acoes, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    const int r = posix_spawnp(&pid, args[0], &acoes, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    close(canal[1]);
    Saida saida;
    if (r != 0) {
        close(canal[0]);
        return saida;
    }
    char buf[65536];
    ssize_t n;
    while ((n = read(canal[0], buf, sizeof buf)) > 0) saida.texto.append(buf, static_cast<std::size_t>(n));
    close(canal[0]);
    int estado = 0;
    waitpid(pid, &estado, 0);
    saida.codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    return saida;
}

std::string texto_pdf(const fs::path& pdf, int pagina, bool layout) {
    std::vector<std::string> argv = {"pdftotext", "-enc", "UTF-8"};
    if (layout) argv.push_back("-layout");
    if (pagina > 0) {
        argv.insert(argv.end(), {"-f", std::to_string(pagina), "-l", std::to_string(pagina)});
    }
    argv.insert(argv.end(), {pdf.string(), "-"});
    return executar(argv).texto;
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

std::vector<std::string> decodificar_codigos(const fs::path& pdf, int pagina, int dpi) {
    PastaTemporaria pasta;
    const fs::path prefixo = pasta / "pagina";
    executar({"pdftoppm", "-png", "-r", std::to_string(dpi), "-f", std::to_string(pagina), "-l", std::to_string(pagina),
              "-singlefile", pdf.string(), prefixo.string()});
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

PastaTemporaria::PastaTemporaria() {
    static std::mt19937_64 gerador{std::random_device{}()};
    for (;;) {
        const fs::path p = fs::temp_directory_path() / ("talvora-teste-" + std::to_string(gerador()));
        std::error_code ec;
        if (fs::create_directory(p, ec)) {
            _caminho = p;
            return;
        }
        if (ec) throw std::runtime_error("não foi possível criar a pasta temporária: " + ec.message());
    }
}

PastaTemporaria::~PastaTemporaria() {
    std::error_code ec;
    // Tests may leave read-only folders behind; make everything writable before removing.
    for (auto it = fs::recursive_directory_iterator(_caminho, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code ec2;
        if (it->is_directory(ec2) && !it->is_symlink(ec2))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec2);
    }
    fs::permissions(_caminho, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(_caminho, ec);
}

std::string ler_arquivo(const fs::path& caminho) {
    std::ifstream in(caminho, std::ios::binary);
    if (!in) throw std::runtime_error("não foi possível ler " + caminho.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void escrever_arquivo(const fs::path& caminho, const std::string& conteudo) {
    std::ofstream out(caminho, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("não foi possível escrever " + caminho.string());
    out << conteudo;
}

std::vector<fs::path> arquivos_corpus() {
    std::vector<fs::path> lista;
    for (const auto& e : fs::recursive_directory_iterator(TALVORA_CORPUS_DIR))
        if (e.is_regular_file() && e.path().extension() == ".xml") lista.push_back(e.path());
    std::sort(lista.begin(), lista.end());
    return lista;
}

}  // namespace talvora::teste
