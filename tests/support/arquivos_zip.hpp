#pragma once
// ZIP archives made by the tests and benchmarks themselves, with libzip: real archives of
// the kinds users receive, and the damaged and malicious ones a converter must withstand.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace talvora::teste {

struct MembroTeste {
    std::string nome;  // stored as written: folders, "../x.xml" and "/abs/x.xml" alike
    std::string conteudo;
    bool cifrado = false;  // traditional PKWARE encryption, password "senha"
};

// Writes the archive `destino` with the members in order, each compressed with deflate at
// its best level. Throws std::runtime_error with libzip's message.
void criar_zip(const std::filesystem::path& destino, const std::vector<MembroTeste>& membros);

// Rewrites the uncompressed size that the archive's headers (local and central) declare for
// the member `nome`, leaving its data alone: a header that lies. Throws when no header
// names it.
void declarar_tamanho(const std::filesystem::path& arquivo, const std::string& nome, std::uint32_t tamanho);

}  // namespace talvora::teste
