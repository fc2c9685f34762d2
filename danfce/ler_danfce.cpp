// Reading the receipt's record: every value the receipt prints, checked and formatted once,
// so that laying out and drawing never meet a malformed field.
#include <initializer_list>
#include <string>
#include <string_view>

#include "danfce.hpp"
#include "formas_pagamento.hpp"
#include "formatting.hpp"
#include "text_utils.hpp"

namespace talvora {

namespace {

// Printed when the document carries no urlChave: the national NFC-e consultation portal.
constexpr std::string_view _URL_CONSULTA_PADRAO = "nfce.encat.org";

// The trimmed text of the first direct child `tag` of `node`; `padrao` when the node is
// absent, or the child is missing or has no text. A child of white space only gives "".
std::string _t(const Elemento& node, std::string_view tag, std::string_view padrao = {}) {
    if (!node) return std::string(padrao);
    const Elemento filho = node.filho(tag);
    if (!filho) return std::string(padrao);
    const auto texto = filho.texto();
    if (!texto) return std::string(padrao);
    return std::string(aparar(*texto));
}

// The checked number of `tag`, as text; "0" when it is missing or empty.
std::string _numero(const Elemento& node, std::string_view tag) {
    const std::string valor = exigir_decimal(tag, _t(node, tag));
    return valor.empty() ? "0" : valor;
}

// An amount printed only when it is greater than zero: formatted, or empty.
std::string _se_positivo(std::string_view valor) { return decimal_positivo(valor) ? fmt_money(valor) : ""; }

// The label of one payment: its tPag in the table, or for "99" (other means) the
// description the document gives, when it gives one.
std::string _rotulo_forma(const Elemento& forma) {
    const std::string codigo = _t(forma, "tPag");
    if (codigo == "99") {
        std::string descricao = _t(forma, "xPag");
        if (!descricao.empty()) return descricao;
    }
    return std::string(rotulo_pagamento(codigo));
}

void _ler_emitente(const Elemento& emit, DadosDanfce& d) {
    d.emitente_nome = _t(emit, "xNome");
    const std::string cnpj = _t(emit, "CNPJ"), cpf = _t(emit, "CPF");
    d.emitente_cpf = cnpj.empty() && !cpf.empty();
    d.emitente_documento = fmt_cpf_cnpj(d.emitente_cpf ? cpf : cnpj);
    d.emitente_ie = _t(emit, "IE");
    const Elemento ender = emit.filho("enderEmit");
    d.logradouro = _t(ender, "xLgr");
    d.numero = _t(ender, "nro");
    d.complemento = _t(ender, "xCpl");
    d.bairro = _t(ender, "xBairro");
    d.municipio = _t(ender, "xMun");
    d.uf = _t(ender, "UF");
    d.cep = fmt_cep(_t(ender, "CEP"));
}

ItemDanfce _ler_item(const Elemento& det) {
    const Elemento prod = det.filho("prod");
    return {_t(prod, "cProd"),
            _t(prod, "xProd"),
            fmt_qtd(_numero(prod, "qCom")),
            _t(prod, "uCom"),
            fmt_unitario(_numero(prod, "vUnCom")),
            fmt_money(_numero(prod, "vProd"))};
}

void _ler_totais(const Elemento& tot, DadosDanfce& d) {
    // Freight, insurance and other charges: what the amount due adds to the items.
    std::string acrescimos;
    for (std::string_view campo : {"vFrete", "vSeg", "vOutro"})
        acrescimos = somar_decimais(acrescimos, exigir_decimal(campo, _t(tot, campo)));
    d.valor_produtos = fmt_money(_numero(tot, "vProd"));
    d.desconto = _se_positivo(exigir_decimal("vDesc", _t(tot, "vDesc")));
    d.acrescimos = _se_positivo(acrescimos);
    d.valor_a_pagar = fmt_money(_numero(tot, "vNF"));
    const std::string v_tot_trib = exigir_decimal("vTotTrib", _t(tot, "vTotTrib"));
    if (!v_tot_trib.empty()) d.tributos = fmt_money(v_tot_trib);
}

void _ler_pagamentos(const std::vector<Elemento>& pags, DadosDanfce& d) {
    d.tem_pagamentos = !pags.empty();
    for (const Elemento& pag : pags) {
        std::vector<Elemento> formas = pag.filhos("detPag");
        if (formas.empty() && pag.filho("tPag")) formas = {pag};  // layout 3.10: the pag is the payment
        for (const Elemento& forma : formas)
            d.pagamentos.push_back({_rotulo_forma(forma), fmt_money(_numero(forma, "vPag"))});
    }
    if (!pags.empty()) d.troco = _se_positivo(exigir_decimal("vTroco", _t(pags.front(), "vTroco")));
}

// `partes` that are not empty, joined by `separador`.
std::string _juntar(std::initializer_list<std::string> partes, std::string_view separador) {
    std::string texto;
    for (const std::string& parte : partes)
        if (!parte.empty()) texto += (texto.empty() ? "" : std::string(separador)) + parte;
    return texto;
}

// An address on one line, leaving out what it does not have: "RUA X, 12, AP 3 - BAIRRO -
// CIDADE/UF"; empty when the element is absent or holds nothing.
std::string _endereco(const Elemento& ender) {
    if (!ender) return "";
    const std::string rua = _juntar({_t(ender, "xLgr"), _t(ender, "nro"), _t(ender, "xCpl")}, ", ");
    const std::string cidade = _juntar({_t(ender, "xMun"), _t(ender, "UF")}, "/");
    return _juntar({rua, _t(ender, "xBairro"), cidade}, " - ");
}

// The message the authority returns in the protocol (prize draws, notices), after its code;
// a code without a message says nothing to the buyer.
std::string _mensagem_protocolo(const Elemento& inf_prot) {
    const std::string mensagem = _t(inf_prot, "xMsg");
    return mensagem.empty() ? "" : _juntar({_t(inf_prot, "cMsg"), mensagem}, " - ");
}

void _ler_consumidor(const Elemento& dest, DadosDanfce& d) {
    d.consumidor_identificado = static_cast<bool>(dest);
    if (!dest) return;
    std::string documento = _t(dest, "CPF");
    if (documento.empty()) documento = _t(dest, "CNPJ");
    d.consumidor_estrangeiro = documento.empty() && dest.filho("idEstrangeiro");
    d.consumidor_documento = d.consumidor_estrangeiro ? _t(dest, "idEstrangeiro") : fmt_cpf_cnpj(documento);
    d.consumidor_nome = _t(dest, "xNome");
    d.consumidor_endereco = _endereco(dest.filho("enderDest"));
}

}  // namespace

std::string_view rotulo_pagamento(std::string_view codigo) {
    for (const auto& f : FORMAS_PAGAMENTO)
        if (f.codigo == codigo) return f.rotulo;
    return "Outros";
}

DadosDanfce ler_danfce(const DocumentoFiscal& doc) {
    const Elemento raiz = doc.root.raiz();
    const Elemento inf_nfe = raiz.buscar("infNFe");
    const Elemento ide = inf_nfe.filho("ide");
    DadosDanfce d;
    d.situacao = doc.situacao.uso;
    d.homologacao = _t(ide, "tpAmb", "1") == "2";
    d.contingencia = _t(ide, "tpEmis") == "9";

    _ler_emitente(inf_nfe.filho("emit"), d);
    const std::vector<Elemento> dets = inf_nfe.filhos("det");
    d.itens.reserve(dets.size());
    for (const Elemento& det : dets) d.itens.push_back(_ler_item(det));
    _ler_totais(inf_nfe.filho("total").filho("ICMSTot"), d);
    _ler_pagamentos(inf_nfe.filhos("pag"), d);
    _ler_consumidor(inf_nfe.filho("dest"), d);

    d.numero_nota = _t(ide, "nNF");
    d.serie = _t(ide, "serie");
    d.emissao = fmt_data(exigir_data("dhEmi", _t(ide, "dhEmi")));
    const ProtocoloNota& prot = doc.situacao.protocolo;
    d.recebimento = fmt_data(exigir_data("dhRecbto", prot.recebimento));  // checked even without nProt
    d.protocolo = prot.numero;
    // Only this note's protocol speaks to its buyer: another note's answer prints nothing.
    if (prot.presente) d.mensagem_protocolo = _mensagem_protocolo(raiz.buscar("protNFe").filho("infProt"));

    const Elemento supl = raiz.buscar("infNFeSupl");
    d.url_consulta = _t(supl, "urlChave");
    if (d.url_consulta.empty()) d.url_consulta = _URL_CONSULTA_PADRAO;
    d.chave = fmt_chave(chave_de_acesso(inf_nfe));
    d.qr_code = _t(supl, "qrCode");

    const Elemento adic = inf_nfe.filho("infAdic");
    d.inf_ad_fisco = _t(adic, "infAdFisco");
    d.inf_cpl = _t(adic, "infCpl");
    return d;
}

}  // namespace talvora
