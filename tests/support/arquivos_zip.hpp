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

// A member as an archiving program stored it, byte for byte: its name in whatever encoding
// that program used, whether it set the UTF-8 flag (bit 11 of the general-purpose flags) and
// the extra fields of its central header (an Info-ZIP Unicode path, 0x7075, for instance).
struct MembroBruto {
    std::string nome;  // the bytes of the name
    std::string conteudo;
    bool flag_utf8 = false;
    std::string extra{};
};

// Writes the archive `destino` by bytes, each member stored uncompressed, with a ZIP64 end
// of central directory when there are more than 65,535 members.
void criar_zip_bruto(const std::filesystem::path& destino, const std::vector<MembroBruto>& membros);

// The Info-ZIP Unicode path extra field (0x7075) that gives `utf8` as the name of a member
// whose stored name is `nome`.
std::string extra_nome_unicode(const std::string& nome, const std::string& utf8);

}  // namespace talvora::teste
