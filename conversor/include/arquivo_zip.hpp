#pragma once
// Reading XML members of ZIP archives into memory, never onto the disk, within bounds that
// keep a malicious archive (a "zip bomb") from taking the memory or the time of a batch.
// Every failure is an ErroZip whose message names the archive, and the member where there
// is one, in Portuguese.
#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "erro.hpp"

namespace talvora {

class ErroZip : public Erro {
public:
    using Erro::Erro;
};

// The most XML, uncompressed, that one archive may hold: 1 GiB, as its members declare it.
// A month of a busy shop's receipts (tens of thousands of documents of a few kB) stays far
// below; an archive above it is refused as a whole before any member is read.
inline constexpr std::uint64_t ZIP_TOTAL_MAXIMO = std::uint64_t{1} << 30;

// The largest expansion of one member (uncompressed size over compressed size). Real NF-e
// compress about 4 to 9 times; even a document of 990 identical items, re-indented, stays
// near 90. Deflate reaches about 1,030 on a run of one byte, which is what a bomb holds.
inline constexpr std::uint64_t ZIP_RAZAO_MAXIMA = 300;

// One XML member: its name in the archive (UTF-8, with the folders inside the archive),
// its position, and the uncompressed size its header declares.
struct MembroZip {
    std::string nome;
    std::uint64_t indice = 0;
    std::uint64_t tamanho = 0;
    friend auto operator<=>(const MembroZip&, const MembroZip&) = default;
};

// True when a file name (without folder) ends in ".zip", with letter case as the folder
// search treats ".xml".
bool nome_zip(const std::string& nome);

// True when a member's name (folders inside the archive included) names an XML file:
// its last part ends in ".xml" in any letter case and does not begin with a dot. An
// archive's names are the same on every system, so case never counts here.
bool membro_xml(const std::string& nome);

// The XML members of the archive `caminho`, in the archive's order; other members are
// passed over. Throws ErroZip when the archive cannot be opened or read, is not a ZIP, is
// corrupt or incomplete, or declares more than ZIP_TOTAL_MAXIMO of XML.
std::vector<MembroZip> listar_xmls_zip(const std::string& caminho);

// Reads members, keeping the last archive it opened open for the next member (listing an
// archive's directory again for every member would cost the square of its size). One per
// thread; not to be shared.
class LeitorZip {
public:
    LeitorZip();
    ~LeitorZip();
    LeitorZip(const LeitorZip&) = delete;
    LeitorZip& operator=(const LeitorZip&) = delete;

    // The bytes of `membro` of the archive `caminho`, at most `limite`. Throws ErroZip for
    // a member that is encrypted, compressed in a way not supported, larger than `limite`,
    // expands more than ZIP_RAZAO_MAXIMA times, is corrupt, holds other data than its header
    // declares (more or less), or is no longer where the listing found it. Never reads more
    // than the declared size plus one byte.
    std::string ler(const std::string& caminho, const MembroZip& membro, std::uint64_t limite);

private:
    struct _Aberto;
    std::unique_ptr<_Aberto> _aberto;
};

}  // namespace talvora
