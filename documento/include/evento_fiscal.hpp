#pragma once
// Events of an NF-e (a cancellation, a correction letter, an EPEC, the recipient's
// manifestations) in files of their own, and the loader that tells them from notes: an
// event file is an `evento` with or without its answer (`retEvento`), wrapped or not (in a
// `procEventoNFe`, an `envEvento`, a web-service message), or an answer alone.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "xml_utils.hpp"

namespace talvora {

// The types of event the program knows by name.
inline constexpr std::string_view EVENTO_CARTA_CORRECAO = "110110";
inline constexpr std::string_view EVENTO_CANCELAMENTO = "110111";

// One event as its file states it, every text trimmed and as written. A field the file
// lacks is empty.
struct EventoFiscal {
    std::string caminho;         // the path exactly as the caller passed it
    std::string tipo;            // tpEvento
    std::string descricao;       // descEvento; without the event, the answer's xEvento
    std::string chave;           // chNFe: the note the event is about
    std::string orgao;           // cOrgao
    std::string ambiente;        // tpAmb: "1" production, "2" homologation
    std::string autor;           // CNPJ or CPF of the event's author
    std::string data;            // dhEvento
    std::string sequencia;       // nSeqEvento
    std::string correcao;        // xCorrecao of a correction letter
    std::string condicoes_uso;   // xCondUso of a correction letter
    std::string justificativa;   // xJust (a cancellation, an operation not carried out)
    std::string protocolo_nota;  // nProt of detEvento: the note's authorisation a cancellation undoes
    bool tem_evento = false;     // false for an answer alone
    // The authority's answer to this event, when the file carries it.
    bool respondido = false;
    std::string status;       // its cStat
    std::string motivo;       // its xMotivo
    std::string protocolo;    // its nProt: the event's registration
    std::string registro;     // its dhRegEvento
    bool registrado = false;  // answered 135, 136 or 155: the event counts
    // The note's number and series, set by a batch that holds the note itself; empty otherwise.
    std::string nota_numero, nota_serie;
};

// The event `raiz` holds (the root itself or the first one below it), with the answer to
// it in the same tree; failing an event, an answer alone. Nothing when the tree holds
// neither. Only the first event of a file of several (a batch sent to the authority) is read.
std::optional<EventoFiscal> ler_evento(const Elemento& raiz, const std::string& caminho);

// A loaded file: a note, or an event of one.
using ArquivoFiscal = std::variant<DocumentoFiscal, EventoFiscal>;

// carregar_documento, except that a file without infNFe that holds an event (ler_evento)
// loads as that event instead of the rejection. Throws what carregar_documento throws.
ArquivoFiscal carregar_arquivo_fiscal(const std::string& caminho);
ArquivoFiscal carregar_arquivo_fiscal_de_bytes(const std::string& caminho, std::string bytes);

// How users call an event of this type, lower case, for a sentence: "carta de correção",
// "cancelamento", ...; "evento <tipo>" for a type the program does not know.
std::string nome_evento(std::string_view tipo);

// Adds `mais` to the sequence numbers `seqs` and leaves them in the order of their values,
// each once ("2" and "02" are one).
void juntar_sequencias(std::vector<std::string>& seqs, const std::vector<std::string>& mais);

// Number and series of the note whose access key this is (44 digits: the series at
// positions 23 to 25, the number at 26 to 34), without leading zeros ("0" for all zeros);
// empty when the key is not 44 digits.
std::string numero_da_chave(std::string_view chave);
std::string serie_da_chave(std::string_view chave);

}  // namespace talvora
