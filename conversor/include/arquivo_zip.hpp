#pragma once
// Reading XML members of ZIP archives into memory, never onto the disk, within bounds that
// keep a malicious archive (a "zip bomb") from taking the memory or the time of a batch.
// Every failure is an ErroZip whose message names the archive, and the member where there
// is one, in Portuguese.
#include <compare>
#include <cstdint>
#include <memory>
#include <mutex>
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

// The most members one archive may have, all counted: folders and files that are not XML
// cost the directory libzip holds in memory as much as XML members do (about 0.3 kB each,
// held by the reader while it is open; each member read is then a result row too). A month
// of a large retailer's receipts stays below; 1,000,000 empty members, a 98 MB archive, would
// otherwise take gigabytes. An archive above it is refused as a whole.
inline constexpr std::uint64_t ZIP_MEMBROS_MAXIMO = 200'000;

// One XML member: its name in the archive (UTF-8, with the folders inside the archive; see
// listar_xmls_zip), its position, and the uncompressed size its header declares. A ZIP
// archive inside the archive is listed too, marked `aninhado`, so that it gets a result
// (it is never read).
struct MembroZip {
    std::string nome;
    std::uint64_t indice = 0;
    std::uint64_t tamanho = 0;
    bool aninhado = false;
    friend auto operator<=>(const MembroZip&, const MembroZip&) = default;
};

// True when a file name (without folder) ends in ".zip", with letter case as the folder
// search treats ".xml".
bool nome_zip(const std::string& nome);

// True when a member's name (folders inside the archive included) names an XML file:
// its last part ends in ".xml" in any letter case and does not begin with a dot. An
// archive's names are the same on every system, so case never counts here.
bool membro_xml(const std::string& nome);

// The XML members of the archive `caminho`, and the ZIP archives inside it (aninhado), in
// the archive's order; other members are passed over. A name marked UTF-8 (bit 11 of the
// general-purpose flags), given by an Info-ZIP Unicode path extra field (0x7075), or valid
// UTF-8 unmarked is taken as UTF-8; any other was written by Windows in its OEM code page
// and is read as CP850, the one of Brazil. Throws ErroZip when the archive cannot be opened
// or read, is not a ZIP, is corrupt or incomplete, has more than ZIP_MEMBROS_MAXIMO
// members, or declares more than ZIP_TOTAL_MAXIMO of XML.
std::vector<MembroZip> listar_xmls_zip(const std::string& caminho);

// The reason libzip's error `codigo` gives, as the user reads it after the name of the
// archive or member ("está corrompido ou incompleto").
std::string motivo_erro_zip(int codigo);

// Reads members for all the threads of a batch at once: each archive is opened once, and its
// directory shared by every thread, which read its members one at a time. The archives most
// recently read stay open (a few, and a bounded directory in all), so that neither a thread
// nor the next member lists an archive again (that would cost the square of its size).
class LeitorZip {
public:
    LeitorZip();
    ~LeitorZip();
    LeitorZip(const LeitorZip&) = delete;
    LeitorZip& operator=(const LeitorZip&) = delete;

    // The bytes of `membro` of the archive `caminho`, at most `limite`; safe to call from
    // several threads at once. Throws ErroZip for an archive inside the archive, a member that is encrypted, compressed in a way not supported, larger than `limite`,
    // expands more than ZIP_RAZAO_MAXIMA times, is corrupt, holds other data than its header
    // declares (more or less), or is no longer where the listing found it. Never reads more
    // than the declared size plus one byte.
    std::string ler(const std::string& caminho, const MembroZip& membro, std::uint64_t limite);

private:
    struct _Aberto;
    std::shared_ptr<_Aberto> _tomar(const std::string& caminho);
    void _esquecer(const std::shared_ptr<_Aberto>& aberto);

    std::mutex _mutex;                               // guards _abertos
    std::vector<std::shared_ptr<_Aberto>> _abertos;  // the most recently read last
};

}  // namespace talvora
