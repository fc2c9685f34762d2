#pragma once
// The printed event of an NF-e (a correction letter, a cancellation, an EPEC, the
// recipient's manifestations) on A4, in two steps like every renderer: ler_daevento reads
// and formats what it prints out of a loaded event, renderizar_daevento lays it out and
// draws it into PDF bytes. Nothing is written anywhere.
//
// Failures: a date the event states that is malformed is XmlInvalido ("data/hora inválida em
// dhEvento: '...'"); drawing fails with talvora::Erro; memory runs out as std::bad_alloc.
#include <string>
#include <vector>

#include "evento_fiscal.hpp"

namespace talvora {

// One text block of the event, as printed: its title and its text.
struct TextoDaevento {
    std::string titulo;  // "CORREÇÃO", "CONDIÇÕES DE USO", "JUSTIFICATIVA", "DESCRIÇÃO"
    std::string texto;
};

// Everything the printed event shows, formatted: dates as dd/mm/aaaa hh:mm:ss, the key in
// groups of four, CNPJ/CPF punctuated. An empty text leaves its field blank.
struct DadosDaevento {
    std::string titulo;           // the event's name, in capitals: "CARTA DE CORREÇÃO ELETRÔNICA"
    std::string modelo;           // "NF-e" or "NFC-e", from the key's model
    std::string chave;            // the 44 digits, for the barcode; as written when not digits
    std::string chave_formatada;  // fmt_chave
    std::string numero, serie;    // the note's, when the batch holds it
    std::string emitente;         // CNPJ/CPF of the note's issuer, from its key
    std::string autor;            // CNPJ/CPF of the event's author
    std::string tipo;             // tpEvento
    std::string sequencia;        // nSeqEvento
    std::string data;             // dhEvento
    std::string orgao;            // cOrgao
    std::string protocolo;        // the registration's nProt
    std::string registro;         // dhRegEvento
    std::string situacao;         // "135 - Evento registrado e vinculado a NF-e"
    bool registrado = false;      // false prints "EVENTO SEM PROTOCOLO DE REGISTRO"
    bool homologacao = false;     // tpAmb 2: "SEM VALOR FISCAL"
    std::string protocolo_nota;   // a cancellation's nProt of the note's authorisation
    std::vector<TextoDaevento> textos;
};

// The printed record of `evento`. Throws XmlInvalido for a malformed date.
DadosDaevento ler_daevento(const EventoFiscal& evento);

// The printed event as PDF bytes: one A4 page, more when its texts run over it.
std::string renderizar_daevento(const DadosDaevento& dados);

}  // namespace talvora
