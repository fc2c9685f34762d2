#pragma once
// Reading NF-e/NFC-e XML: the parser, the parsed tree and its lookups, the document loader,
// the access key and the one classification of a document's use.
//
// Every lookup finds elements by local name inside the NF-e namespace (`NFE_NS`); an
// element of another namespace, or of none, is never found, however the document spells
// the namespace (default namespace or a prefix bound to it).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "erro.hpp"

namespace talvora {

struct _DadosXml;

inline constexpr std::string_view NFE_NS = "http://www.portalfiscal.inf.br/nfe";
// The braced namespace that prefixes a qualified name: URL + "ide" is the qualified
// name of the local name ide.
inline constexpr std::string_view URL = "{http://www.portalfiscal.inf.br/nfe}";

// A file that is not a usable NF-e/NFC-e. The message is shown to the user unchanged.
class XmlInvalido : public Erro {
public:
    using Erro::Erro;
};

// The parser rejected the text. `what()` is the parser's own description, with line and
// column. The loader turns it into XmlInvalido on the UTF-8 attempt only.
class ErroAnaliseXml : public Erro {
public:
    using Erro::Erro;
};

// A non-owning handle to one element of a parsed tree; empty when a lookup found nothing.
// Valid as long as the ArvoreXml that holds it, wherever that is moved.
class Elemento {
public:
    Elemento() = default;

    explicit operator bool() const { return _arvore != nullptr; }

    std::string_view nome_local() const;
    std::string_view espaco_nomes() const;  // empty when the element has no namespace
    std::string nome_qualificado() const;   // "{ns}local", or "local" without a namespace

    // First direct child in the NF-e namespace with this local name.
    Elemento filho(std::string_view local) const;
    // All direct children in the NF-e namespace with this local name, in order.
    std::vector<Elemento> filhos(std::string_view local) const;
    // First element strictly below this one, depth-first in document order.
    Elemento buscar(std::string_view local) const;

    // The character data before the first child element (text, CDATA and entity text
    // joined; comments and processing instructions in between do not end it), untrimmed.
    // Nothing when there is no such character data at all.
    std::optional<std::string> texto() const;
    // texto() trimmed; empty text when there is none.
    std::string texto_aparado() const;

    std::optional<std::string> atributo(std::string_view nome) const;

private:
    Elemento(const _DadosXml* arvore, std::uint32_t indice) : _arvore(arvore), _indice(indice) {}
    const _DadosXml* _arvore = nullptr;
    std::uint32_t _indice = 0;
    friend struct _DadosXml;
};

// Owns one parsed document: its elements, their names, texts and attributes, in one block
// of its own (the parser's tree is not kept).
class ArvoreXml {
public:
    ArvoreXml();
    ~ArvoreXml();
    ArvoreXml(ArvoreXml&&) noexcept;
    ArvoreXml& operator=(ArvoreXml&&) noexcept;

    Elemento raiz() const;
    explicit operator bool() const { return _dados != nullptr; }

private:
    std::unique_ptr<_DadosXml> _dados;
    friend ArvoreXml analisar_xml(std::string_view texto_utf8);
};

// Parses UTF-8 text, ignoring any encoding declaration. Internal entities are expanded;
// external entities and DTDs are never loaded; a document that expands entities without
// bound is rejected. Thread-safe: errors are captured per parse.
// Throws ErroAnaliseXml with the parser's description.
ArvoreXml analisar_xml(std::string_view texto_utf8);

// The loader's name for the one search below an element, Elemento::buscar: the first element
// with this local name (NF-e namespace) strictly below `root`, depth-first in document order.
inline Elemento _find_recursive(const Elemento& root, std::string_view tag) { return root.buscar(tag); }

// The access key an infNFe element states in its Id, the one rule of the loader and both
// renderers: the trimmed Id without the letters NFe that lead it in a conforming document
// (white space after them trimmed too). An Id without that prefix is the key as written, so
// a bare 44-digit key keeps all its digits. Empty when there is no Id.
std::string chave_de_acesso(const Elemento& inf_nfe);

// How the use of a document stands, as far as its file shows it.
enum class SituacaoUso { Autorizada, Cancelada, Denegada, Desconhecida };

// The note's own authorisation protocol, protNFe/infProt, as written (trimmed).
struct ProtocoloNota {
    bool presente = false;    // the file holds an infProt for this note
    std::string numero;       // nProt
    std::string recebimento;  // dhRecbto, unchecked: each renderer checks the date it prints
};

// The one status of a loaded note: the result row, the listing of invoices and both
// renderers' marks and protocol lines all read it, so that page, row and listing agree.
struct SituacaoNota {
    SituacaoUso uso = SituacaoUso::Desconhecida;
    ProtocoloNota protocolo;         // not presente when the file's protocol is another note's
    std::string protocolo_de_outra;  // chNFe of a protNFe that is not this note's; else empty
};

// The one classification of a parsed document:
//  - The first protNFe below `raiz` is this note's protocol unless its infProt names
//    another key (chNFe not empty and not the key of the first infNFe, when that has one):
//    then the file counts as having no protocol, and no cStat of it counts either.
//  - Otherwise the first cStat below `raiz`, in document order (in a processed file, the
//    protocol's): 101 or 151 Cancelada, 100 or 150 Autorizada, 110, 301, 302 or 303
//    Denegada, anything else (or none) Desconhecida.
//  - Whatever that says, a homologated answer to a cancellation of this note anywhere
//    outside the NFe makes it Cancelada: a retEvento of type 110111 for this note's key
//    with cStat 135, 136 or 155, whether in a procEventoNFe (its evento giving the type and
//    key the answer leaves out), bare beside the protNFe, or in a retEnvEvento.
SituacaoNota classificar_nota(const Elemento& raiz);

// True for the status codes of an event the authority registered: 135 (registered and
// linked to the note), 136 (registered, not linked) and 155 (a cancellation out of time).
bool evento_registrado(std::string_view c_stat);

// Whether the tree below `raiz` holds a homologated answer to a cancellation of the note
// `chave`, as classificar_nota counts one beside a note: what makes a file of events of its
// own cancel that note in a batch.
bool registra_cancelamento(const Elemento& raiz, std::string_view chave);
SituacaoUso classificar_uso(const Elemento& raiz);  // classificar_nota(raiz).uso

// The status as the listing of invoices writes it: "autorizada", "cancelada", "denegada"
// or "desconhecida".
std::string_view nome_situacao(SituacaoUso uso);
// nome_situacao(classificar_uso(raiz)).
std::string classificar_situacao(const Elemento& raiz);

struct DocumentoFiscal {
    std::string caminho;  // the path exactly as the caller passed it
    std::string xml;      // the whole file as decoded (UTF-8, or Latin-1 transcoded)
    ArvoreXml root;       // the parsed document, owned by the record
    std::string modelo;   // "55" or "65"
    std::string chave;    // chave_de_acesso of infNFe
    std::string numero;   // trimmed nNF of ide; "?" when missing or without text
    // classificar_nota of the file; the renderers and the converter read the status here
    // only, so whoever learns more of the note (its events in other files) sets it here.
    SituacaoNota situacao;
};

// The largest input the loader reads: 16 MiB. An NF-e is authorised only up to 500 KB of
// XML (with at most 990 items), so even one re-indented, with its protocol and events
// attached, stays far below; anything larger is not a real document and would only cost
// memory (the parsed tree takes many times the text).
inline constexpr std::uint64_t TAMANHO_MAXIMO_XML = 16u << 20;

// Loads and classifies one file.
// Throws XmlInvalido for the rejections, ErroAnaliseXml when a Latin-1 decoded file is
// malformed, std::system_error when the file cannot be opened or read, and Erro when it is
// not a regular file (a pipe, a device) or is larger than TAMANHO_MAXIMO_XML.
DocumentoFiscal carregar_documento(const std::string& caminho);

// carregar_documento of bytes already read (a member of an archive), recorded under
// `caminho`. Throws what carregar_documento throws once the file is read.
DocumentoFiscal carregar_documento_de_bytes(const std::string& caminho, std::string bytes);

// The two steps of carregar_documento_de_bytes, for a loader that tells other documents
// (events) apart before the NF-e checks. analisar_documento decodes (UTF-8, else Latin-1)
// and parses, filling caminho, xml and root only, and throws what carregar_documento throws
// for a text that does not parse; classificar_documento checks and classifies the parsed
// document and throws XmlInvalido for the rejections.
DocumentoFiscal analisar_documento(const std::string& caminho, std::string bytes);
void classificar_documento(DocumentoFiscal& doc);

}  // namespace talvora
