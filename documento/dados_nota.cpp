#include "dados_nota.hpp"

#include <initializer_list>
#include <string_view>

#include "evento_fiscal.hpp"

namespace talvora {

namespace {

// The first of the alternative children that has text.
std::string _primeiro(const Elemento& pai, std::initializer_list<std::string_view> filhos) {
    for (std::string_view filho : filhos) {
        std::string texto = pai.filho(filho).texto_aparado();
        if (!texto.empty()) return texto;
    }
    return {};
}

// The correction letters the note's own file registers beside it: in a procEventoNFe, or
// an answer alone after the protNFe.
std::vector<std::string> _cartas(const DocumentoFiscal& doc) {
    std::vector<std::string> seqs;
    const Elemento raiz = doc.root.raiz();
    for (const std::string_view tag : {"procEventoNFe", "retEvento"})
        for (const Elemento& e : raiz.filhos(tag)) {
            const std::optional<EventoFiscal> ev = ler_evento(e, doc.caminho);
            if (ev && ev->tipo == EVENTO_CARTA_CORRECAO && ev->registrado && ev->chave == doc.chave)
                seqs.push_back(ev->sequencia);
        }
    juntar_sequencias(seqs, {});
    return seqs;
}

}  // namespace

DadosNota ler_dados_nota(const DocumentoFiscal& doc) {
    const Elemento inf = _find_recursive(doc.root.raiz(), "infNFe");
    const Elemento ide = inf.filho("ide");
    const Elemento emit = inf.filho("emit");
    const Elemento dest = inf.filho("dest");
    return DadosNota{
        .chave = doc.chave,
        .modelo = doc.modelo,
        .serie = ide.filho("serie").texto_aparado(),
        .numero = doc.numero,
        .emissao = _primeiro(ide, {"dhEmi", "dEmi"}),
        .emitente_documento = _primeiro(emit, {"CNPJ", "CPF"}),
        .emitente_nome = emit.filho("xNome").texto_aparado(),
        .destinatario_documento = _primeiro(dest, {"CNPJ", "CPF", "idEstrangeiro"}),
        .destinatario_nome = dest.filho("xNome").texto_aparado(),
        .valor_total = inf.filho("total").filho("ICMSTot").filho("vNF").texto_aparado(),
        .situacao = std::string(nome_situacao(doc.situacao.uso)),
        .cartas_correcao = _cartas(doc),
    };
}

}  // namespace talvora
