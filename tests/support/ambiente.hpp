#pragma once
// Environment variables for one test.
#include <cstdlib>
#include <optional>
#include <string>

namespace talvora::teste {

// The variable that names the system's temporary folder.
#ifdef _WIN32
inline constexpr const char* VARIAVEL_TEMPORARIOS = "TMP";
#else
inline constexpr const char* VARIAVEL_TEMPORARIOS = "TMPDIR";
#endif

// Sets (or, given nothing, unsets) an environment variable and puts the old value back.
class VariavelTemporaria {
public:
    VariavelTemporaria(const char* nome, const std::optional<std::string>& valor) : _nome(nome) {
        if (const char* v = std::getenv(nome)) _anterior = v;
        _definir(nome, valor);
    }
    ~VariavelTemporaria() { _definir(_nome, _anterior); }
    VariavelTemporaria(const VariavelTemporaria&) = delete;
    VariavelTemporaria& operator=(const VariavelTemporaria&) = delete;

private:
    static void _definir(const char* nome, const std::optional<std::string>& valor) {
#ifdef _WIN32
        _putenv_s(nome, valor ? valor->c_str() : "");  // an empty value removes it
#else
        if (valor)
            setenv(nome, valor->c_str(), 1);
        else
            unsetenv(nome);
#endif
    }

    const char* _nome;
    std::optional<std::string> _anterior;
};

}  // namespace talvora::teste
