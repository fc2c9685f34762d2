#include "console.hpp"
#ifdef _WIN32

#include <cstdio>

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

}  // namespace talvora::plataforma

#endif
