#pragma once
// A fresh folder for one test, and whole files read and written in it.
#include <filesystem>
#include <string>

namespace talvora::teste {

// A new, empty folder under the system's temporary folder, removed with all it holds by
// the destructor (read-only folders a test left behind included).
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

// The whole file as bytes; throws std::runtime_error naming the path when it cannot be read.
std::string ler_arquivo(const std::filesystem::path& caminho);
// Replaces the file with `conteudo`; throws std::runtime_error naming the path on failure.
void escrever_arquivo(const std::filesystem::path& caminho, const std::string& conteudo);
// Makes `link` a symbolic link to `alvo`; false where the system does not let this user make
// one (Windows without the privilege, Wine).
bool criar_link(const std::filesystem::path& alvo, const std::filesystem::path& link);

}  // namespace talvora::teste
