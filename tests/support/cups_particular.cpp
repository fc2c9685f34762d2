#include "support/cups_particular.hpp"

#include "support/processos.hpp"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace talvora::teste {

namespace fs = std::filesystem;

namespace {

constexpr char CUPSD[] = "/usr/sbin/cupsd";
constexpr char SETPRIV[] = "/usr/bin/setpriv";  // util-linux
constexpr char PASTA_CUPS[] = "/usr/lib/cups";

// Writes the job (its file, or standard input when there is none) whole under a temporary
// name, then gives it its final one, so a file that is there is complete. Run without
// arguments, a backend lists the devices it serves.
constexpr char BACKEND[] = R"(#!/bin/sh
[ $# -eq 0 ] && { echo 'direct teste "Teste" "Fila de teste"'; exit 0; }
pasta=${DEVICE_URI#*:}
if [ $# -ge 6 ]; then cat "$6"; else cat; fi > "$pasta/.trabalho-$1" || exit 1
mv "$pasta/.trabalho-$1" "$pasta/trabalho-$1.pdf"
)";

bool _esperar(const auto& pronto) {
    for (int i = 0; i < 1500; ++i) {
        if (pronto()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return pronto();
}

// Runs a CUPS command, again while it fails: a cupsd that has just started sometimes
// drops the first connections.
void _exigir(const std::vector<std::string>& argv) {
    int codigo = -1;
    if (_esperar([&] { return (codigo = executar(argv).codigo) == 0; })) return;
    throw std::runtime_error(argv[0] + " " + argv[1] + " falhou (código " + std::to_string(codigo) + ")");
}

}  // namespace

CupsInalcancavel::CupsInalcancavel() : _servidor("CUPS_SERVER", (_pasta / "nenhum-cupsd.sock").string()) {}

std::optional<std::string> CupsParticular::motivo_para_pular() {
    if (geteuid() != 0)
        return "Os testes de impressão iniciam um cupsd próprio, o que exige root; rode-os como root "
               "(como scripts/test faz na CI).";
    return std::nullopt;
}

CupsParticular::CupsParticular(bool com_impressora) {
    try {
        _iniciar(com_impressora);
    } catch (...) {
        _parar();  // no cupsd may outlive a failed start
        throw;
    }
}

void CupsParticular::_iniciar(bool com_impressora) {
    if (!fs::exists(CUPSD))
        throw std::runtime_error(std::string(CUPSD) +
                                 " não existe: instale cups-daemon e cups-client "
                                 "(scripts/install-deps)");
    const fs::path raiz = _pasta.caminho();
    for (const char* sub : {"conf", "spool/tmp", "cache", "estado", "log", "bin/backend", "trabalhos"})
        fs::create_directories(raiz / sub);
    fs::permissions(raiz, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    // The programs cupsd runs come from the system's folder; the backend is ours.
    for (const char* sub : {"daemon", "filter", "notifier"})
        if (fs::exists(fs::path(PASTA_CUPS) / sub))
            fs::create_directory_symlink(fs::path(PASTA_CUPS) / sub, raiz / "bin" / sub);
    const fs::path backend = raiz / "bin/backend/teste";
    escrever_arquivo(backend, BACKEND);
    fs::permissions(backend, fs::perms::owner_all);  // 0700: run as root, as cupsd requires of its files

    const fs::path socket = raiz / "cups.sock";
    escrever_arquivo(raiz / "conf/cupsd.conf", "Listen " + socket.string() +
                                                   "\nLogLevel warn\nBrowsing No\n<Location />\n  Order allow,deny\n"
                                                   "  Allow all\n</Location>\n");
    escrever_arquivo(raiz / "conf/cups-files.conf",
                     "ServerRoot " + (raiz / "conf").string() + "\nServerBin " + (raiz / "bin").string() +
                         "\nRequestRoot " + (raiz / "spool").string() + "\nTempDir " + (raiz / "spool/tmp").string() +
                         "\nCacheDir " + (raiz / "cache").string() + "\nStateDir " + (raiz / "estado").string() +
                         "\nErrorLog " + (raiz / "log/error_log").string() + "\nAccessLog " +
                         (raiz / "log/access_log").string() + "\nPageLog " + (raiz / "log/page_log").string() + "\n");

    // setpriv makes cupsd end with this process even when the test dies (no destructor runs
    // then); its output goes to a file, so nothing that reads this process's output waits
    // for cupsd.
    const std::string conf = (raiz / "conf/cupsd.conf").string();
    const std::string arquivos = (raiz / "conf/cups-files.conf").string();
    const std::string saida = (raiz / "log/saida").string();
    std::vector<std::string> argumentos = {SETPRIV, "--pdeathsig", "TERM", "--", CUPSD,
                                           "-f",    "-c",          conf,   "-s", arquivos};
    std::vector<char*> argv;
    for (std::string& a : argumentos) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, STDOUT_FILENO, saida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&acoes, STDOUT_FILENO, STDERR_FILENO);
    const int erro = posix_spawn(&_cupsd, SETPRIV, &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    if (erro != 0) {
        _cupsd = -1;
        throw std::runtime_error("não foi possível iniciar o cupsd");
    }
    _servidor.emplace("CUPS_SERVER", socket.string());
    if (!_esperar([] { return executar({"lpstat", "-r"}).codigo == 0; }))
        throw std::runtime_error("o cupsd não respondeu em " + socket.string() + " (lpstat, de cups-client)");
    if (com_impressora) {
        _exigir({"lpadmin", "-p", "teste", "-E", "-v", "teste:" + (raiz / "trabalhos").string(), "-m", "raw"});
        _exigir({"lpadmin", "-d", "teste"});
    }
}

CupsParticular::~CupsParticular() { _parar(); }

void CupsParticular::_parar() {
    if (_cupsd <= 0) return;
    kill(_cupsd, SIGTERM);
    int estado = 0;
    waitpid(_cupsd, &estado, 0);
    _cupsd = -1;
}

std::vector<fs::path> CupsParticular::trabalhos() const {
    std::vector<fs::path> feitos;
    for (const fs::directory_entry& entrada : fs::directory_iterator(_pasta / "trabalhos"))
        if (entrada.path().filename().string().starts_with("trabalho-")) feitos.push_back(entrada.path());
    std::sort(feitos.begin(), feitos.end());
    return feitos;
}

bool CupsParticular::esperar_trabalhos(std::size_t n) const {
    return _esperar([&] { return trabalhos().size() >= n; });
}

}  // namespace talvora::teste
