#pragma once
// What a listing of invoices shows of one loaded document: its identity, its parties, its
// total and how its use stands. The key, model, number and status are the loader's; every
// other text is as the document writes it, trimmed.
#include <string>
#include <vector>

#include "xml_utils.hpp"

namespace talvora {

struct DadosNota {
    std::string chave;                   // the access key, as the loader reads it
    std::string modelo;                  // "55" or "65"
    std::string serie;                   // serie of ide
    std::string numero;                  // nNF of ide; "?" when missing, as the loader has it
    std::string emissao;                 // dhEmi of ide (dEmi in layouts before 3.10), as written
    std::string emitente_documento;      // CNPJ or CPF of emit
    std::string emitente_nome;           // xNome of emit
    std::string destinatario_documento;  // CNPJ, CPF or idEstrangeiro of dest; empty without one
    std::string destinatario_nome;       // xNome of dest
    std::string valor_total;             // vNF of total/ICMSTot, as written ("1234.50")
    std::string situacao;                // nome_situacao of the loader's status
    // nSeqEvento of each correction letter registered for the note (135, 136), in its own
    // file or, added by a batch, in event files of their own; in order, each once.
    std::vector<std::string> cartas_correcao;
};

// The listing's data of a document carregar_documento accepted. Missing elements give
// empty texts; never throws for the document's content.
DadosNota ler_dados_nota(const DocumentoFiscal& doc);

}  // namespace talvora
