#include "plataforma.hpp"
#ifdef _WIN32

#include "erro.hpp"
#include "sufixo_aleatorio.hpp"

#include <algorithm>
#include <system_error>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <objbase.h>
#include <shellapi.h>
#include <windows.h>
#include <winspool.h>

#ifdef _MSC_VER
#pragma comment(lib, "shell32.lib")
#pragma comment(lib, "ole32.lib")
#pragma comment(lib, "winspool.lib")
#endif

// Paths cross this layer as UTF-8; every system call here takes UTF-16 (the "W" functions).

namespace talvora::plataforma {

namespace {

std::wstring _utf16(const std::string& utf8) {
    if (utf8.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0) throw Erro("Caminho com texto inválido: '" + utf8 + "'");
    std::wstring saida(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), saida.data(), n);
    return saida;
}

std::string _utf8(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string saida(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), saida.data(), n, nullptr, nullptr);
    return saida;
}

// The system's own text for an error code, in the user's language.
std::string _mensagem_sistema(DWORD codigo) {
    wchar_t* texto = nullptr;
    DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, codigo, 0, reinterpret_cast<wchar_t*>(&texto), 0, nullptr);
    std::wstring mensagem = n ? std::wstring(texto, n) : std::wstring();
    if (texto) LocalFree(texto);
    while (!mensagem.empty() && (mensagem.back() == L'\r' || mensagem.back() == L'\n' || mensagem.back() == L' '))
        mensagem.pop_back();
    if (mensagem.empty()) return "erro " + std::to_string(codigo);
    return _utf8(mensagem);
}

// Shell verbs may be served by COM extensions: the calling thread needs COM. The window's
// thread already has it; elsewhere this sets it up for the one call.
class _ComNaThread {
public:
    _ComNaThread() : _iniciado(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ~_ComNaThread() {
        if (_iniciado) CoUninitialize();
    }
    _ComNaThread(const _ComNaThread&) = delete;
    _ComNaThread& operator=(const _ComNaThread&) = delete;

private:
    bool _iniciado;
};

// `pasta` ends with a separator or is empty.
std::string _criar_exclusivo(const std::wstring& pasta, const std::wstring& prefixo, const std::wstring& sufixo) {
    for (int tentativa = 0;; ++tentativa) {
        std::wstring caminho = pasta + prefixo + _utf16(sufixo_aleatorio()) + sufixo;
        HANDLE arquivo =
            CreateFileW(caminho.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (arquivo != INVALID_HANDLE_VALUE) {
            CloseHandle(arquivo);
            return _utf8(caminho);
        }
        DWORD erro = GetLastError();
        if ((erro != ERROR_FILE_EXISTS && erro != ERROR_ALREADY_EXISTS) || tentativa == 100)
            throw std::system_error(static_cast<int>(erro), std::system_category(),
                                    "Não foi possível criar um arquivo em '" + _utf8(pasta) + "'");
    }
}

}  // namespace

bool abrir_com_sistema(const std::string& caminho, AoFalharAbertura ao_falhar) {
    std::string motivo;
    try {
        std::wstring alvo = _utf16(caminho);
        _ComNaThread com;
        // Without SEE_MASK_FLAG_NO_UI the shell offers its own "Open with" choice for a file
        // that no program is associated with; only what fails after that is reported here.
        SHELLEXECUTEINFOW pedido{};
        pedido.cbSize = sizeof pedido;
        pedido.lpVerb = L"open";
        pedido.lpFile = alvo.c_str();
        pedido.nShow = SW_SHOWNORMAL;
        if (ShellExecuteExW(&pedido)) return true;
        const DWORD erro = GetLastError();
        if (erro == ERROR_CANCELLED) return false;  // the person closed the shell's own choice
        motivo = _mensagem_sistema(erro);
    } catch (const std::exception& e) {
        motivo = e.what();
    }
    if (ao_falhar) {
        try {
            ao_falhar(motivo);
        } catch (...) {}
    }
    return false;
}

std::optional<std::string> impressora_padrao() {
    DWORD n = 0;
    GetDefaultPrinterW(nullptr, &n);
    if (n == 0) return std::nullopt;  // ERROR_FILE_NOT_FOUND: no default printer
    std::vector<wchar_t> nome(n);
    if (!GetDefaultPrinterW(nome.data(), &n)) return std::nullopt;
    return _utf8(std::wstring_view(nome.data(), n > 0 ? n - 1 : 0));
}

void imprimir_com_sistema(const std::string& caminho) {
    if (!impressora_padrao()) throw Erro(SEM_IMPRESSORA_PADRAO);
    std::wstring alvo = _utf16(caminho);
    _ComNaThread com;
    // The Ex form reports a real system error code (plain ShellExecuteW returns its own
    // SE_ERR_ values, which FormatMessageW would misread); NO_UI leaves reporting to the caller.
    SHELLEXECUTEINFOW pedido{};
    pedido.cbSize = sizeof pedido;
    pedido.fMask = SEE_MASK_FLAG_NO_UI;
    pedido.lpVerb = L"print";
    pedido.lpFile = alvo.c_str();
    pedido.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&pedido))
        throw Erro("Não foi possível imprimir '" + caminho + "': " + _mensagem_sistema(GetLastError()));
}

std::string criar_temporario_exclusivo(std::string_view sufixo) {
    std::vector<wchar_t> pasta(MAX_PATH + 1);
    DWORD n = GetTempPathW(static_cast<DWORD>(pasta.size()), pasta.data());
    if (n > pasta.size()) {
        pasta.resize(n);
        n = GetTempPathW(static_cast<DWORD>(pasta.size()), pasta.data());
    }
    if (n == 0 || n > pasta.size())
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "Não foi possível encontrar a pasta temporária do sistema");
    return _criar_exclusivo(std::wstring(pasta.data(), n), L"talvora-", _utf16(std::string(sufixo)));
}

std::string criar_exclusivo_em(const std::string& pasta, std::string_view prefixo, std::string_view sufixo) {
    std::wstring base = _utf16(pasta);
    if (!base.empty() && base.back() != L'\\' && base.back() != L'/') base += L'\\';
    return _criar_exclusivo(base, _utf16(std::string(prefixo)), _utf16(std::string(sufixo)));
}

bool gravar_arquivo_novo(const std::string& caminho, std::string_view dados) {
    const std::wstring alvo = _utf16(caminho);
    HANDLE arquivo = CreateFileW(alvo.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (arquivo == INVALID_HANDLE_VALUE) {
        const DWORD erro = GetLastError();
        if (erro == ERROR_FILE_EXISTS || erro == ERROR_ALREADY_EXISTS) return false;
        throw std::system_error(static_cast<int>(erro), std::system_category(),
                                "não foi possível criar o arquivo '" + caminho + "'");
    }
    DWORD erro = 0;
    for (std::size_t feito = 0; feito < dados.size();) {
        const DWORD bloco = static_cast<DWORD>(std::min<std::size_t>(dados.size() - feito, 1u << 20));
        DWORD escrito = 0;
        if (!WriteFile(arquivo, dados.data() + feito, bloco, &escrito, nullptr) || escrito == 0) {
            erro = GetLastError();
            if (erro == 0) erro = ERROR_WRITE_FAULT;
            break;
        }
        feito += escrito;
    }
    if (!CloseHandle(arquivo) && erro == 0) erro = GetLastError();
    if (erro != 0) {
        // The file is ours, created just now: a truncated one must not stay behind.
        DeleteFileW(alvo.c_str());
        throw std::system_error(static_cast<int>(erro), std::system_category(),
                                "não foi possível gravar o arquivo '" + caminho + "'");
    }
    return true;
}

std::string pasta_do_programa() {
    std::vector<wchar_t> nome(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, nome.data(), static_cast<DWORD>(nome.size()));
        if (n == 0) return {};
        if (n < nome.size()) {
            std::wstring caminho(nome.data(), n);
            std::size_t barra = caminho.find_last_of(L"\\/");
            return barra == std::wstring::npos ? std::string() : _utf8(caminho.substr(0, barra));
        }
        if (nome.size() >= 32768) return {};
        nome.resize(nome.size() * 2);
    }
}

}  // namespace talvora::plataforma

#endif
