#include "xml_utils.hpp"

#include <algorithm>
#include <charconv>
#include <mutex>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include "arquivos.hpp"
#include "text_utils.hpp"

namespace talvora {

namespace {

// External entities and DTDs are never fetched, from the network or from local files,
// whatever a document asks for: entity substitution alone would otherwise read
// file:// targets into the text.
xmlParserInputPtr _recusar_entidade_externa(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

void _iniciar_libxml() {
    static std::once_flag feito;
    std::call_once(feito, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(_recusar_entidade_externa);
    });
}

std::string_view _sv(const xmlChar* s) {
    return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

bool _e_nfe(const xmlNode* no, std::string_view local) {
    return no->type == XML_ELEMENT_NODE && no->ns && _sv(no->ns->href) == NFE_NS && _sv(no->name) == local;
}

std::string _numero(int n) {
    char buf[16];
    auto fim = std::to_chars(buf, buf + sizeof buf, n).ptr;
    return std::string(buf, fim);
}

std::string _descrever_erro(const xmlError* erro) {
    if (!erro || !erro->message) return "documento vazio ou ilegível";
    std::string msg(aparar(_sv(reinterpret_cast<const xmlChar*>(erro->message))));
    // Some descriptions run over two lines; a result row shows one.
    std::replace(msg.begin(), msg.end(), '\n', ' ');
    if (erro->line > 0) {
        msg += " (linha " + _numero(erro->line);
        if (erro->int2 > 0) msg += ", coluna " + _numero(erro->int2);
        msg += ")";
    }
    return msg;
}

// The first error of a parse, kept by the context's own handler: libxml2 goes on after the
// first fault and its last error ("Premature end of data") rarely says what went wrong.
struct _PrimeiroErro {
    bool visto = false;
    std::string descricao;
};

// Called from inside libxml2: nothing may escape it.
void _guardar_primeiro_erro(void* dados, xmlErrorPtr erro) {
    const auto* ctxt = static_cast<const xmlParserCtxt*>(dados);
    auto* primeiro = ctxt ? static_cast<_PrimeiroErro*>(ctxt->_private) : nullptr;
    if (!primeiro || primeiro->visto || !erro || erro->level < XML_ERR_ERROR) return;
    try {
        primeiro->descricao = _descrever_erro(erro);
        primeiro->visto = true;
    } catch (...) {
        // Out of memory: the context's last error still describes the failure.
    }
}

struct _LiberarContexto {
    void operator()(xmlParserCtxt* ctxt) const { xmlFreeParserCtxt(ctxt); }
};

}  // namespace

// ---- Elemento -------------------------------------------------------------------------

std::string_view Elemento::nome_local() const { return _no ? _sv(_no->name) : std::string_view(); }

std::string_view Elemento::espaco_nomes() const { return _no && _no->ns ? _sv(_no->ns->href) : std::string_view(); }

std::string Elemento::nome_qualificado() const {
    if (!_no) return {};
    if (espaco_nomes().empty()) return std::string(nome_local());
    return "{" + std::string(espaco_nomes()) + "}" + std::string(nome_local());
}

Elemento Elemento::filho(std::string_view local) const {
    if (!_no) return {};
    for (const xmlNode* c = _no->children; c; c = c->next)
        if (_e_nfe(c, local)) return Elemento(c);
    return {};
}

std::vector<Elemento> Elemento::filhos(std::string_view local) const {
    std::vector<Elemento> lista;
    if (!_no) return lista;
    for (const xmlNode* c = _no->children; c; c = c->next)
        if (_e_nfe(c, local)) lista.emplace_back(c);
    return lista;
}

Elemento Elemento::buscar(std::string_view local) const {
    if (!_no) return {};
    // Iterative depth-first walk: documents nested thousands deep must not exhaust the stack.
    const xmlNode* no = _no->children;
    while (no) {
        if (_e_nfe(no, local)) return Elemento(no);
        if (no->type == XML_ELEMENT_NODE && no->children) {
            no = no->children;
            continue;
        }
        while (no && !no->next) {
            no = no->parent;
            if (no == _no) return {};
        }
        if (no) no = no->next;
    }
    return {};
}

std::optional<std::string> Elemento::texto() const {
    if (!_no) return std::nullopt;
    std::string texto;
    for (const xmlNode* c = _no->children; c && c->type != XML_ELEMENT_NODE; c = c->next)
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) texto += _sv(c->content);
    if (texto.empty()) return std::nullopt;
    return texto;
}

std::string Elemento::texto_aparado() const {
    auto t = texto();
    return t ? std::string(aparar(*t)) : std::string();
}

std::optional<std::string> Elemento::atributo(std::string_view nome) const {
    if (!_no) return std::nullopt;
    for (const xmlAttr* a = _no->properties; a; a = a->next) {
        if (a->ns || _sv(a->name) != nome) continue;
        std::string valor;
        for (const xmlNode* c = a->children; c; c = c->next)
            if (c->type == XML_TEXT_NODE) valor += _sv(c->content);
        return valor;
    }
    return std::nullopt;
}

// ---- ArvoreXml ------------------------------------------------------------------------

void ArvoreXml::_Liberar::operator()(_xmlDoc* doc) const { xmlFreeDoc(doc); }

Elemento ArvoreXml::raiz() const { return _doc ? Elemento(xmlDocGetRootElement(_doc.get())) : Elemento(); }

ArvoreXml analisar_xml(std::string_view texto_utf8) {
    _iniciar_libxml();
    std::unique_ptr<xmlParserCtxt, _LiberarContexto> ctxt(xmlNewParserCtxt());
    if (!ctxt) throw ErroAnaliseXml("memória insuficiente para analisar o XML");
    _PrimeiroErro primeiro;
    ctxt->_private = &primeiro;
    ctxt->sax->serror = _guardar_primeiro_erro;  // libxml2 hands it ctxt->userData, the context itself
    // NOENT expands internal entities into the text; the refusing loader keeps external
    // ones out. Without XML_PARSE_HUGE libxml2 rejects runaway entity expansion.
    const int opcoes = XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                       XML_PARSE_IGNORE_ENC | XML_PARSE_COMPACT;
    if (texto_utf8.size() > static_cast<std::size_t>(INT32_MAX)) throw ErroAnaliseXml("arquivo grande demais");
    // Naming "UTF-8" makes libxml2 2.9 reject some well-formed documents above 10 MB
    // ("Huge input lookup"), so the encoding is named only for a text whose first bytes would
    // make libxml2 guess UTF-16 or UCS-4 (a NUL, FE or FF: never well-formed UTF-8 XML).
    // Otherwise libxml2 reads UTF-8, and IGNORE_ENC keeps the declaration out of it.
    const bool adivinharia =
        texto_utf8.substr(0, 4).find_first_of(std::string_view("\0\xFE\xFF", 3)) != std::string_view::npos;
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt.get(), texto_utf8.data(), static_cast<int>(texto_utf8.size()), nullptr,
                                      adivinharia ? "UTF-8" : nullptr, opcoes);
    ArvoreXml arvore;
    arvore._doc.reset(doc);
    // A prefix bound to no namespace is as much a fault as a mismatched tag.
    if (!doc || !ctxt->wellFormed || !ctxt->nsWellFormed)
        throw ErroAnaliseXml(primeiro.visto ? primeiro.descricao : _descrever_erro(xmlCtxtGetLastError(ctxt.get())));
    if (!xmlDocGetRootElement(doc)) throw ErroAnaliseXml("documento sem elemento raiz");
    return arvore;
}

Elemento _find_recursive(const Elemento& root, std::string_view tag) { return root.buscar(tag); }

// ---- carregar_documento ---------------------------------------------------------------

std::string chave_de_acesso(const Elemento& inf_nfe) {
    const std::string id = inf_nfe.atributo("Id").value_or("");
    std::string_view chave = aparar(id);
    if (chave.starts_with("NFe")) chave = aparar(chave.substr(3));
    return std::string(chave);
}

namespace {

bool _um_de(std::string_view valor, std::initializer_list<std::string_view> lista) {
    return std::find(lista.begin(), lista.end(), valor) != lista.end();
}

SituacaoUso _situacao_do_c_stat(std::string_view c_stat) {
    if (_um_de(c_stat, {"101", "151"})) return SituacaoUso::Cancelada;
    if (c_stat == "100") return SituacaoUso::Autorizada;
    if (_um_de(c_stat, {"110", "301", "302", "303"})) return SituacaoUso::Denegada;
    return SituacaoUso::Desconhecida;
}

// A procEventoNFe that registers the cancellation of the NF-e `chave`.
bool _cancelamento_homologado(const Elemento& proc, std::string_view chave) {
    const Elemento evento = proc.filho("evento").filho("infEvento");
    return evento.filho("tpEvento").texto_aparado() == "110111" && !chave.empty() &&
           evento.filho("chNFe").texto_aparado() == chave &&
           _um_de(proc.filho("retEvento").filho("infEvento").filho("cStat").texto_aparado(), {"135", "136", "155"});
}

// Events travel beside the note (in its nfeProc, or in whatever wraps both), never inside
// it: the walk skips the NFe's own subtree, which is nearly the whole document.
bool _tem_cancelamento(const Elemento& raiz, std::string_view chave) {
    const xmlNode* topo = raiz.no();
    const xmlNode* no = topo ? topo->children : nullptr;
    while (no) {
        bool descer = no->type == XML_ELEMENT_NODE && no->children;
        if (_e_nfe(no, "procEventoNFe")) {
            if (_cancelamento_homologado(Elemento(no), chave)) return true;
            descer = false;
        } else if (_e_nfe(no, "NFe")) {
            descer = false;
        }
        if (descer) {
            no = no->children;
            continue;
        }
        while (no && !no->next) {
            no = no->parent;
            if (no == topo) return false;
        }
        if (no) no = no->next;
    }
    return false;
}

}  // namespace

SituacaoUso classificar_uso(const Elemento& raiz) {
    const SituacaoUso pelo_c_stat = _situacao_do_c_stat(_find_recursive(raiz, "cStat").texto_aparado());
    if (pelo_c_stat == SituacaoUso::Cancelada) return pelo_c_stat;
    const std::string chave = chave_de_acesso(_find_recursive(raiz, "infNFe"));
    return _tem_cancelamento(raiz, chave) ? SituacaoUso::Cancelada : pelo_c_stat;
}

std::string classificar_situacao(const Elemento& raiz) {
    switch (classificar_uso(raiz)) {
        case SituacaoUso::Cancelada:
            return "cancelada";
        case SituacaoUso::Autorizada:
            return "autorizada";
        default:
            return "desconhecida";
    }
}

DocumentoFiscal carregar_documento(const std::string& caminho) {
    return carregar_documento_de_bytes(caminho, plataforma::ler_arquivo_regular(caminho, TAMANHO_MAXIMO_XML));
}

DocumentoFiscal carregar_documento_de_bytes(const std::string& caminho, std::string bytes) {
    DocumentoFiscal doc;
    doc.caminho = caminho;
    if (utf8_valido(bytes)) {
        doc.xml = std::move(bytes);
        try {
            doc.root = analisar_xml(doc.xml);
        } catch (const ErroAnaliseXml& e) {
            throw XmlInvalido(std::string("XML mal formado: ") + e.what());
        }
    } else {
        // Not UTF-8: the file is read as Latin-1, and a parser error here is not a rejection
        // of the document but a failure to read it.
        doc.xml = latin1_para_utf8(bytes);
        doc.root = analisar_xml(doc.xml);
    }

    const Elemento raiz = doc.root.raiz();
    const Elemento inf_nfe = _find_recursive(raiz, "infNFe");
    if (!inf_nfe) throw XmlInvalido("Não parece ser um XML de NFe/NFCe (tag infNFe não encontrada)");
    const Elemento ide = inf_nfe.filho("ide");
    if (!ide) throw XmlInvalido("Tag <ide> não encontrada no XML");

    doc.modelo = ide.filho("mod").texto_aparado();
    if (doc.modelo != "55" && doc.modelo != "65")
        throw XmlInvalido(
            "Modelo de documento não suportado (mod=" + (doc.modelo.empty() ? std::string("?") : doc.modelo) + ")");

    doc.chave = chave_de_acesso(inf_nfe);
    const auto n_nf = ide.filho("nNF").texto();
    doc.numero = n_nf ? std::string(aparar(*n_nf)) : std::string("?");
    doc.situacao = classificar_situacao(raiz);
    return doc;
}

}  // namespace talvora
