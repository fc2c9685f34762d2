#pragma once
// Environment variables for one test.
#include <cstdlib>
#include <optional>
#include <string>

namespace talvora::teste {

// Sets (or, given nothing, unsets) an environment variable and puts the old value back.
class VariavelTemporaria {
public:
    VariavelTemporaria(const char* nome, const std::optional<std::string>& valor) : _nome(nome) {
        if (const char* v = std::getenv(nome)) _anterior = v;
        if (valor)
            setenv(nome, valor->c_str(), 1);
        else
            unsetenv(nome);
    }
    ~VariavelTemporaria() {
        if (_anterior)
            setenv(_nome, _anterior->c_str(), 1);
        else
            unsetenv(_nome);
    }
    VariavelTemporaria(const VariavelTemporaria&) = delete;
    VariavelTemporaria& operator=(const VariavelTemporaria&) = delete;

private:
    const char* _nome;
    std::optional<std::string> _anterior;
};

}  // namespace talvora::teste
