#include "support/processos.hpp"

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <utility>

#ifdef _WIN32
#include <windows.h>
// after windows.h
#include <psapi.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#else
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <tuple>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace talvora::teste {

#ifdef _WIN32

namespace {

using UnixDeWindows = char*(__cdecl*)(const wchar_t*);

// Wine's own export that maps a Windows path to the Unix path behind it; absent on Windows.
UnixDeWindows _unix_de_windows() {
    static const auto f = reinterpret_cast<UnixDeWindows>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    return f;
}

std::wstring _largo(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    return w;
}

bool _caminho_windows(const std::string& a) {
    return a.size() >= 3 && std::isalpha(static_cast<unsigned char>(a[0])) && a[1] == ':' &&
           (a[2] == '\\' || a[2] == '/');
}

// Under Wine, a Windows path as the Unix path it stands for; anything else unchanged.
std::string _para_unix(const std::string& a) {
    const auto f = _unix_de_windows();
    if (!f || !_caminho_windows(a)) return a;
    char* unix = f(_largo(a).c_str());
    if (!unix) return a;
    std::string r(unix);
    HeapFree(GetProcessHeap(), 0, unix);
    return r;
}

// One argument quoted as CommandLineToArgvW reads it back.
void _anexar_argumento(std::wstring& linha, const std::wstring& a) {
    if (!linha.empty()) linha += L' ';
    if (!a.empty() && a.find_first_of(L" \t\"") == std::wstring::npos) {
        linha += a;
        return;
    }
    linha += L'"';
    std::size_t barras = 0;
    for (const wchar_t c : a) {
        if (c == L'\\') {
            ++barras;
            continue;
        }
        linha.append(c == L'"' ? 2 * barras + 1 : barras, L'\\');
        barras = 0;
        linha += c;
    }
    linha.append(2 * barras, L'\\');
    linha += L'"';
}

// Under Wine: the Unix program runs through a shell that writes its output and then its exit
// status to files, because Wine starts a Unix program with the Wine process's own standard
// streams and gives no handle to wait on. The status file appears last, by rename.
Saida _executar_unix(const std::vector<std::string>& argv) {
    namespace fs = std::filesystem;
    static std::atomic<unsigned> contador{0};
    const std::string base = (fs::temp_directory_path() / ("talvora-processo-" + std::to_string(GetCurrentProcessId()) +
                                                           "-" + std::to_string(contador++)))
                                 .string();
    const fs::path arquivo_saida = base + ".out", arquivo_estado = base + ".st";
    std::wstring linha;
    _anexar_argumento(linha, L"Z:\\bin\\sh");
    _anexar_argumento(linha, L"-c");
    _anexar_argumento(linha,
                      L"o=$1; s=$2; shift 2; PATH=/usr/local/bin:/usr/bin:/bin \"$@\" >\"$o\" 2>/dev/null </dev/null; "
                      L"echo $? >\"$s.t\"; mv \"$s.t\" \"$s\"");
    _anexar_argumento(linha, L"sh");
    _anexar_argumento(linha, _largo(_para_unix(arquivo_saida.string())));
    _anexar_argumento(linha, _largo(_para_unix(arquivo_estado.string())));
    for (const auto& a : argv) _anexar_argumento(linha, _largo(_para_unix(a)));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    Saida saida;
    if (!CreateProcessW(nullptr, linha.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return saida;
    if (pi.hThread) CloseHandle(pi.hThread);
    if (pi.hProcess) CloseHandle(pi.hProcess);
    std::error_code ec;
    for (int espera_ms = 0; !fs::exists(arquivo_estado, ec); ++espera_ms) {
        if (espera_ms > 120000) return saida;  // the tool hangs
        Sleep(1);
    }
    {
        std::ifstream estado(arquivo_estado);
        estado >> saida.codigo;
        std::ifstream texto(arquivo_saida, std::ios::binary);
        saida.texto.assign(std::istreambuf_iterator<char>(texto), {});
    }
    fs::remove(arquivo_saida, ec);
    fs::remove(arquivo_estado, ec);
    return saida;
}

}  // namespace

bool sob_wine() { return _unix_de_windows() != nullptr; }

long pico_memoria_kb() {
    PROCESS_MEMORY_COUNTERS uso{};
    uso.cb = sizeof uso;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &uso, sizeof uso)) return 0;
    return static_cast<long>(uso.PeakWorkingSetSize / 1024);
}

Saida executar(const std::vector<std::string>& argv) {
    Saida saida;
    if (argv.empty()) return saida;
    if (sob_wine()) return _executar_unix(argv);
    try {
        Execucao e = Processo(argv).terminar();
        saida = {e.codigo, std::move(e.saida)};
    } catch (const std::runtime_error&) {}  // it could not start
    return saida;
}

namespace {

// A pipe whose write end the child inherits; the read end stays here.
std::pair<HANDLE, HANDLE> _pipe_para_filho() {
    SECURITY_ATTRIBUTES herdavel{sizeof herdavel, nullptr, TRUE};
    HANDLE leitura = nullptr, escrita = nullptr;
    if (!CreatePipe(&leitura, &escrita, &herdavel, 0)) throw std::runtime_error("CreatePipe falhou");
    SetHandleInformation(leitura, HANDLE_FLAG_INHERIT, 0);
    return {leitura, escrita};
}

bool _ler_pipe(HANDLE pipe, std::string& destino) {
    char bloco[65536];
    DWORD n = 0;
    if (!ReadFile(pipe, bloco, sizeof bloco, &n, nullptr) || n == 0) return false;
    destino.append(bloco, n);
    return true;
}

// Under Wine a program of the build has the Unix path the build gave it; the Windows
// process is started by the Windows path that stands for it.
std::wstring _programa_windows(const std::string& caminho) {
    using WindowsDeUnix = wchar_t*(__cdecl*)(const char*);
    static const auto f = reinterpret_cast<WindowsDeUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    if (!f || caminho.empty() || caminho[0] != '/') return _largo(caminho);
    wchar_t* windows = f(caminho.c_str());
    if (!windows) return _largo(caminho);
    std::wstring r(windows);
    HeapFree(GetProcessHeap(), 0, windows);
    return r;
}

}  // namespace

// Handles are inherited only while one Processo starts: each closes its copies of the
// children's ends before the next can start.
Processo::Processo(const std::vector<std::string>& argv, const std::string& entrada, bool erros_em_terminal) {
    if (erros_em_terminal) throw std::logic_error("terminal para os erros: só em sistemas POSIX");
    const auto arquivo_entrada = _pasta / "entrada";
    escrever_arquivo(arquivo_entrada, entrada);
    SECURITY_ATTRIBUTES herdavel{sizeof herdavel, nullptr, TRUE};
    HANDLE leitura_entrada = CreateFileW(arquivo_entrada.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, &herdavel,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    auto [saida, saida_filho] = _pipe_para_filho();
    auto [erros, erros_filho] = _pipe_para_filho();
    _saida = saida;
    _erros = erros;
    std::wstring linha;
    _anexar_argumento(linha, _programa_windows(argv.at(0)));
    for (std::size_t i = 1; i < argv.size(); ++i) _anexar_argumento(linha, _largo(argv[i]));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = leitura_entrada;
    si.hStdOutput = saida_filho;
    si.hStdError = erros_filho;
    PROCESS_INFORMATION pi{};
    const BOOL iniciou =
        CreateProcessW(nullptr, linha.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
    CloseHandle(leitura_entrada);
    CloseHandle(saida_filho);
    CloseHandle(erros_filho);
    if (!iniciou) throw std::runtime_error("não foi possível executar " + argv.at(0));
    CloseHandle(pi.hThread);
    _processo = pi.hProcess;
}

Processo::~Processo() {
    if (_processo) {
        TerminateProcess(_processo, 1);
        WaitForSingleObject(_processo, INFINITE);
        CloseHandle(_processo);
    }
    if (_saida) CloseHandle(_saida);
    if (_erros) CloseHandle(_erros);
}

bool Processo::_ler_saida() { return _ler_pipe(_saida, _todo); }

Execucao Processo::terminar() {
    Execucao e;
    // Both outputs at once: a program blocked writing one would never close the other.
    std::thread erros([&] {
        while (_ler_pipe(_erros, e.erros)) {}
    });
    while (_ler_saida()) {}
    erros.join();
    WaitForSingleObject(_processo, INFINITE);
    DWORD codigo = 0;
    if (GetExitCodeProcess(_processo, &codigo)) e.codigo = static_cast<int>(codigo);
    CloseHandle(_processo);
    _processo = nullptr;
    e.saida = std::move(_todo);
    return e;
}

#else

bool sob_wine() { return false; }

long pico_memoria_kb() {
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_maxrss;
}

Saida executar(const std::vector<std::string>& argv) {
    int canal[2];
    // Close-on-exec: a program the tool leaves running must not hold the pipe open.
    if (pipe2(canal, O_CLOEXEC) != 0) throw std::runtime_error("pipe falhou");
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, canal[1], STDOUT_FILENO);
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

namespace {

// Appends what `fd` has to `destino`; false at its end. A terminal's master side reports
// EIO once the program has closed the last descriptor of its slave side.
bool _ler_mais(int fd, std::string& destino) {
    char bloco[65536];
    for (;;) {
        const ssize_t n = read(fd, bloco, sizeof bloco);
        if (n > 0) {
            destino.append(bloco, static_cast<std::size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

// A new pseudo-terminal: the master side's descriptor and the slave side's path.
std::pair<int, std::string> _abrir_terminal() {
    const int mestre = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (mestre < 0 || grantpt(mestre) != 0 || unlockpt(mestre) != 0) throw std::runtime_error("sem pseudo-terminal");
    return {mestre, ptsname(mestre)};
}

}  // namespace

Processo::Processo(const std::vector<std::string>& argv, const std::string& entrada, bool erros_em_terminal) {
    const auto arquivo_entrada = _pasta / "entrada";
    escrever_arquivo(arquivo_entrada, entrada);
    int saida[2], erros[2] = {-1, -1};
    std::string terminal;
    if (pipe2(saida, O_CLOEXEC) != 0) throw std::runtime_error("pipe falhou");
    if (erros_em_terminal) {
        std::tie(_erros, terminal) = _abrir_terminal();
    } else {
        if (pipe2(erros, O_CLOEXEC) != 0) throw std::runtime_error("pipe falhou");
        _erros = erros[0];
    }
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, STDIN_FILENO, arquivo_entrada.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&acoes, saida[1], STDOUT_FILENO);
    if (erros_em_terminal)
        posix_spawn_file_actions_addopen(&acoes, STDERR_FILENO, terminal.c_str(), O_RDWR | O_NOCTTY, 0);
    else
        posix_spawn_file_actions_adddup2(&acoes, erros[1], STDERR_FILENO);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int r = posix_spawn(&_pid, args[0], &acoes, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    close(saida[1]);
    if (erros[1] >= 0) close(erros[1]);
    _saida = saida[0];
    if (r != 0) {
        _pid = -1;
        throw std::runtime_error("não foi possível executar " + argv.at(0));
    }
}

Processo::~Processo() {
    if (_pid > 0) {
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
    }
    if (_saida >= 0) close(_saida);
    if (_erros >= 0) close(_erros);
}

bool Processo::_ler_saida() { return _ler_mais(_saida, _todo); }

void Processo::sinalizar(int sinal) { kill(_pid, sinal); }

void Processo::fechar_saida() {
    if (_saida >= 0) close(std::exchange(_saida, -1));
}

Execucao Processo::terminar() {
    Execucao e;
    // Both outputs at once: a program blocked writing one would never close the other.
    pollfd fds[2] = {{_saida, POLLIN, 0}, {_erros, POLLIN, 0}};
    int abertos = _saida >= 0 ? 2 : 1;
    while (abertos > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (auto& f : fds) {
            if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            if (!_ler_mais(f.fd, f.fd == _saida ? _todo : e.erros)) {
                f.fd = -1;
                --abertos;
            }
        }
    }
    int estado = 0;
    while (waitpid(_pid, &estado, 0) < 0 && errno == EINTR) {}
    _pid = -1;
    e.codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : WIFSIGNALED(estado) ? 128 + WTERMSIG(estado) : -1;
    e.saida = _todo;
    return e;
}

#endif

std::optional<std::string> Processo::linha() {
    for (;;) {
        if (const auto fim = _lido.find('\n'); fim != std::string::npos) {
            std::string linha = _lido.substr(0, fim);
            _lido.erase(0, fim + 1);
            return linha;
        }
        const std::size_t antes = _todo.size();
        if (!_ler_saida()) return std::nullopt;
        _lido += _todo.substr(antes);
    }
}

Execucao rodar(const std::vector<std::string>& argv, const std::string& entrada) {
    return Processo(argv, entrada).terminar();
}

// Both systems: a shell puts the program in the background and reports its process number;
// under Wine that shell is the build machine's, reached like every other tool.
ProgramaDeFundo::ProgramaDeFundo(const std::vector<std::string>& argv) {
    std::vector<std::string> linha = {"sh",
                                      "-c",
                                      "o=$1; e=$2; shift 2; \"$@\" >\"$o\" 2>\"$e\" </dev/null & echo $!",
                                      "sh",
                                      (_pasta / "saida").string(),
                                      (_pasta / "erros").string()};
    linha.insert(linha.end(), argv.begin(), argv.end());
    const Saida s = executar(linha);
    _pid = s.texto.substr(0, s.texto.find_first_of("\r\n"));
    if (s.codigo != 0 || _pid.empty()) throw std::runtime_error("não foi possível iniciar " + argv.at(0));
}

ProgramaDeFundo::~ProgramaDeFundo() { executar({"sh", "-c", "kill \"$1\"", "sh", _pid}); }

std::string ProgramaDeFundo::erros() const {
    std::error_code ec;
    return std::filesystem::exists(_pasta / "erros", ec) ? ler_arquivo(_pasta / "erros") : "";
}

std::optional<std::string> ProgramaDeFundo::primeira_linha() const {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < limite) {
        std::error_code ec;
        const std::string texto = std::filesystem::exists(_pasta / "saida", ec) ? ler_arquivo(_pasta / "saida") : "";
        if (const auto fim = texto.find('\n'); fim != std::string::npos) return texto.substr(0, fim);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

}  // namespace talvora::teste
