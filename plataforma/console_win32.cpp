#include "console.hpp"
#ifdef _WIN32

#include <cstdio>
#include <system_error>

#include "erro_sistema.hpp"

#include <fcntl.h>
#include <io.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// shellapi.h needs what windows.h declares.
#include <shellapi.h>

#ifdef _MSC_VER
#pragma comment(lib, "shell32.lib")
#endif

namespace talvora::plataforma {

namespace {

std::atomic<bool> _pedido{false};
std::atomic<int> _interrupcao{static_cast<int>(Interrupcao::nenhuma)};

std::string _utf8(const wchar_t* texto) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, texto, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string saida(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, texto, -1, saida.data(), n, nullptr, nullptr);
    saida.pop_back();  // the terminating NUL
    return saida;
}

// Runs on a thread the system starts for the event.
BOOL WINAPI _ao_evento(DWORD evento) {
    if (evento != CTRL_C_EVENT && evento != CTRL_BREAK_EVENT) return FALSE;
    int nenhuma = static_cast<int>(Interrupcao::nenhuma);
    _interrupcao.compare_exchange_strong(nenhuma, static_cast<int>(Interrupcao::ctrl_c));
    _pedido.store(true);
    return TRUE;
}

}  // namespace

std::vector<std::string> argumentos_utf8(int argc, char** argv) {
    int n = 0;
    wchar_t** largos = CommandLineToArgvW(GetCommandLineW(), &n);
    if (!largos) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> argumentos;
    argumentos.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) argumentos.push_back(_utf8(largos[i]));
    LocalFree(largos);
    return argumentos;
}

void preparar_console() {
    SetConsoleOutputCP(CP_UTF8);
    _setmode(_fileno(stdin), _O_BINARY);
}

bool e_terminal(Fluxo fluxo) { return _isatty(_fileno(fluxo == Fluxo::saida ? stdout : stderr)) != 0; }

const std::atomic<bool>& interceptar_interrupcoes() {
    SetConsoleCtrlHandler(_ao_evento, TRUE);
    return _pedido;
}

Interrupcao interrupcao_recebida() { return static_cast<Interrupcao>(_interrupcao.load()); }

void interromper(Interrupcao motivo) {
    int nenhuma = static_cast<int>(Interrupcao::nenhuma);
    if (motivo != Interrupcao::nenhuma) _interrupcao.compare_exchange_strong(nenhuma, static_cast<int>(motivo));
    _pedido.store(true);
}

bool ler_ate_o_fim(const std::string& origem, const std::atomic<bool>& cancelar,
                   const std::function<void(std::string_view)>& bloco) {
    const bool padrao = origem == "-";
    const std::string nome = padrao ? std::string("a entrada padrão") : "'" + origem + "'";
    HANDLE arquivo = INVALID_HANDLE_VALUE;
    if (padrao) {
        arquivo = GetStdHandle(STD_INPUT_HANDLE);
    } else {
        const int n = MultiByteToWideChar(CP_UTF8, 0, origem.data(), static_cast<int>(origem.size()), nullptr, 0);
        std::wstring largo(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
        if (n > 0) MultiByteToWideChar(CP_UTF8, 0, origem.data(), static_cast<int>(origem.size()), largo.data(), n);
        arquivo = CreateFileW(largo.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (arquivo == INVALID_HANDLE_VALUE || arquivo == nullptr)
        throw std::system_error(erro_sistema(static_cast<int>(GetLastError())), "não foi possível abrir " + nome);
    struct Fechar {
        HANDLE arquivo;
        bool fechar;
        ~Fechar() {
            if (fechar) CloseHandle(arquivo);
        }
    } fechar{arquivo, !padrao};
    const bool pipe = GetFileType(arquivo) == FILE_TYPE_PIPE;
    char dados[1 << 16];
    for (;;) {
        if (cancelar.load()) return false;
        if (pipe) {
            // A pipe is read only once it has data, so that a silent writer is waited for here.
            DWORD disponiveis = 0;
            if (!PeekNamedPipe(arquivo, nullptr, 0, nullptr, &disponiveis, nullptr)) {
                const DWORD erro = GetLastError();
                if (erro == ERROR_BROKEN_PIPE) return true;
                throw std::system_error(erro_sistema(static_cast<int>(erro)), "não foi possível ler " + nome);
            }
            if (disponiveis == 0) {
                Sleep(50);
                continue;
            }
        }
        DWORD lidos = 0;
        if (!ReadFile(arquivo, dados, sizeof dados, &lidos, nullptr)) {
            const DWORD erro = GetLastError();
            if (erro == ERROR_BROKEN_PIPE) return true;
            throw std::system_error(erro_sistema(static_cast<int>(erro)), "não foi possível ler " + nome);
        }
        if (lidos == 0) return true;
        bloco(std::string_view(dados, lidos));
    }
}

}  // namespace talvora::plataforma

#endif
