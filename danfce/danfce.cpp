#include "danfce.hpp"

#include <charconv>

#include "arquivos.hpp"
#include "codigos_barras.hpp"
#include "danfce_doc.hpp"
#include "formatting.hpp"
#include "text_utils.hpp"

namespace talvora {

namespace {

constexpr double _EPSILON_MM = 1e-9;
constexpr Cor _VERMELHO{180.0 / 255.0, 0, 0};
constexpr Cor _PRETO{0, 0, 0};

// A value that must be a number when present: empty counts as 0, anything else that is
// not a decimal literal fails the receipt.
double _ler_valor(std::string_view campo, const std::string& valor) {
    if (valor.empty()) return 0;
    const auto numero = ler_numero(valor);
    if (!numero) throw Erro("valor inválido em " + std::string(campo) + ": '" + valor + "'");
    return *numero;
}

std::string _numero_item(std::size_t n) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    std::string s(buf, r.ptr);
    if (s.size() < 3) s.insert(0, 3 - s.size(), '0');
    return s;
}

Fonte _variante(Fonte familia, bool bold) {
    if (familia == Fonte::Courier || familia == Fonte::CourierBold) return bold ? Fonte::CourierBold : Fonte::Courier;
    return bold ? Fonte::HelveticaBold : Fonte::Helvetica;
}

// Baseline of a line of text `h` mm tall whose top is at y: the text sits centred.
double _linha_base(double y_topo, double h, double tamanho_pt) { return y_topo + h / 2 + 0.3 * tamanho_pt / PT_POR_MM; }

}  // namespace

std::string_view rotulo_pagamento(std::string_view codigo) {
    for (const auto& f : FORMAS_PAGAMENTO)
        if (f.codigo == codigo) return f.rotulo;
    return "Outros";
}

std::string _t(const Elemento& node, std::string_view tag, std::string_view padrao) {
    if (!node) return std::string(padrao);
    const Elemento filho = node.filho(tag);
    if (!filho) return std::string(padrao);
    const auto texto = filho.texto();
    if (!texto) return std::string(padrao);
    return std::string(aparar(*texto));
}

Danfce::Danfce(const Elemento& xml_root) {
    _pdf.definir_titulo(TITULO_DANFCE);

    const Elemento inf_nfe = _find_recursive(xml_root, "infNFe");
    DadosDanfce& d = _dados;
    d.ide = inf_nfe.filho("ide");
    d.emit = inf_nfe.filho("emit");
    d.dest = inf_nfe.filho("dest");
    d.total = inf_nfe.filho("total");
    d.pag = inf_nfe.filho("pag");
    d.det_list = inf_nfe.filhos("det");
    d.icms_tot = d.total.filho("ICMSTot");
    d.inf_nfe_supl = _find_recursive(xml_root, "infNFeSupl");
    d.prot_nfe = _find_recursive(xml_root, "protNFe");
    d.chave = chave_de_acesso(inf_nfe);
    d.tp_amb = _t(d.ide, "tpAmb", "1");

    _add_page();
    _draw_all();
}

void Danfce::_add_page() {
    _pdf.nova_pagina(PAGE_WIDTH_MM, PAGE_HEIGHT_MM);
    _y = MARGIN_MM;
}

void Danfce::_garantir_espaco(double altura_mm) {
    if (_y + altura_mm > LIMITE_QUEBRA_MM + _EPSILON_MM) _add_page();
}

void Danfce::ln(double h_mm) { _y += h_mm; }

void Danfce::_mc(std::string_view text, double size, Alinhamento align, bool bold, double h, Fonte font) {
    const Fonte f = _variante(font, bold);
    for (const std::string& linha : _pdf.quebrar_linhas(text, CONTENT_WIDTH, f, size)) {
        _garantir_espaco(h);
        _pdf.texto_alinhado(MARGIN_MM, CONTENT_WIDTH, _linha_base(_y, h, size), linha, align, f, size);
        _y += h;
    }
}

void Danfce::_row(std::string_view esquerda, std::string_view direita, double size, bool bold) {
    const Fonte f = bold ? Fonte::HelveticaBold : Fonte::Helvetica;
    const double largura_esquerda = CONTENT_WIDTH * FRACAO_ESQUERDA_ROW;
    const double largura_direita = CONTENT_WIDTH - largura_esquerda;
    _garantir_espaco(ALTURA_ROW_MM);
    const double base = _linha_base(_y, ALTURA_ROW_MM, size);
    _pdf.texto_alinhado(MARGIN_MM, largura_esquerda, base, esquerda, Alinhamento::Esquerda, f, size);
    _pdf.texto_alinhado(MARGIN_MM + largura_esquerda, largura_direita, base, direita, Alinhamento::Direita, f, size);
    _y += ALTURA_ROW_MM;
}

void Danfce::_line_dashed() {
    _garantir_espaco(1);
    const double y = _y + 1;
    _pdf.linha_tracejada(MARGIN_MM, PAGE_WIDTH_MM - MARGIN_MM, y, TRACO_MM, TRACO_MM);
    _y = y + 2;
}

void Danfce::_draw_all() {
    _draw_ambiente_homologacao();
    _draw_emitente();
    _draw_titulo();
    _draw_itens();
    _draw_totais();
    _draw_pagamentos();
    _draw_consumidor();
    _draw_tributos();
    _draw_identificacao();
    _draw_chave_qrcode();
}

void Danfce::_draw_ambiente_homologacao() {
    if (_dados.tp_amb != "2") return;
    _pdf.cor_texto(_VERMELHO);
    _mc("AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL", 8, Alinhamento::Centro, true, 3.6);
    _pdf.cor_texto(_PRETO);
    ln(1);
}

void Danfce::_draw_emitente() {
    const Elemento& emit = _dados.emit;
    const Elemento ender = emit.filho("enderEmit");
    _mc(_t(emit, "xNome"), 9, Alinhamento::Centro, true, 3.8);
    _mc("CNPJ: " + fmt_cpf_cnpj(_t(emit, "CNPJ")) + "  IE: " + _t(emit, "IE"), 7, Alinhamento::Centro);
    _mc(_t(ender, "xLgr") + ", " + _t(ender, "nro") + " - " + _t(ender, "xBairro") + "\n" + _t(ender, "xMun") + "/" +
            _t(ender, "UF"),
        7, Alinhamento::Centro);
    ln(1);
}

void Danfce::_draw_titulo() {
    _line_dashed();
    _mc("DANFCE - Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica", 6.5, Alinhamento::Centro, true);
    _line_dashed();
}

void Danfce::_draw_itens() {
    _mc("ITEM  DESCRIÇÃO", 6.5, Alinhamento::Esquerda, true, 3.2);
    std::size_t numero = 0;
    for (const Elemento& det : _dados.det_list) {
        const Elemento prod = det.filho("prod");
        _mc(_numero_item(++numero) + " " + _t(prod, "xProd"), 7);
        _row(fmt_qtd(_t(prod, "qCom")) + " " + _t(prod, "uCom") + " x " + fmt_money(_t(prod, "vUnCom")),
             fmt_money(_t(prod, "vProd")));
    }
    _line_dashed();
}

void Danfce::_draw_totais() {
    const Elemento& tot = _dados.icms_tot;
    const std::string v_desc = _t(tot, "vDesc", "0");
    _row("Qtd. total de itens", std::to_string(_dados.det_list.size()));
    _row("Valor total R$", fmt_money(_t(tot, "vProd", "0")));
    if (_ler_valor("vDesc", v_desc) > 0) _row("Desconto R$", fmt_money(v_desc));
    _row("VALOR A PAGAR R$", fmt_money(_t(tot, "vNF", "0")), 8.5, true);
    ln(0.5);
}

void Danfce::_draw_pagamentos() {
    const Elemento& pag = _dados.pag;
    if (!pag) return;
    _line_dashed();
    _mc("FORMA DE PAGAMENTO", 6.5, Alinhamento::Esquerda, true, 3.2);
    for (const Elemento& det_pag : pag.filhos("detPag"))
        _row(rotulo_pagamento(_t(det_pag, "tPag")), fmt_money(_t(det_pag, "vPag", "0")));
    const std::string v_troco = _t(pag, "vTroco");
    if (!v_troco.empty() && _ler_valor("vTroco", v_troco) > 0) _row("Troco R$", fmt_money(v_troco));
    ln(0.5);
}

void Danfce::_draw_consumidor() {
    const Elemento& dest = _dados.dest;
    _line_dashed();
    if (!dest) {
        _mc("CONSUMIDOR NÃO IDENTIFICADO", 7);
        return;
    }
    std::string documento = _t(dest, "CPF");
    if (documento.empty()) documento = _t(dest, "CNPJ");
    std::string texto = "CONSUMIDOR CPF/CNPJ: " + fmt_cpf_cnpj(documento);
    const std::string nome = _t(dest, "xNome");
    if (!nome.empty()) texto += "\n" + nome;
    _mc(texto, 7);
}

void Danfce::_draw_tributos() {
    const std::string v_tot_trib = _t(_dados.icms_tot, "vTotTrib");
    if (v_tot_trib.empty()) return;
    _mc("Valor aproximado dos tributos: R$ " + fmt_money(v_tot_trib) + " (Lei Federal 12.741/2012)", 6,
        Alinhamento::Esquerda, false, 3);
    ln(0.5);
}

void Danfce::_draw_identificacao() {
    const Elemento& ide = _dados.ide;
    _line_dashed();
    _mc("NFC-e Nº " + _t(ide, "nNF") + "  Série " + _t(ide, "serie") + "\nEmissão: " + fmt_data(_t(ide, "dhEmi")), 7);
    if (_dados.prot_nfe) {
        const Elemento inf_prot = _dados.prot_nfe.filho("infProt");
        const std::string n_prot = _t(inf_prot, "nProt");
        const std::string dh_recbto = fmt_data(_t(inf_prot, "dhRecbto"));  // fails even without nProt
        if (!n_prot.empty()) _mc("Protocolo de autorização: " + n_prot + "\n" + dh_recbto, 7);
    }
    ln(0.5);
}

void Danfce::_draw_chave_qrcode() {
    const Elemento& supl = _dados.inf_nfe_supl;
    _line_dashed();
    _mc("Consulte pela Chave de Acesso em:", 7, Alinhamento::Centro, true);
    std::string url = _t(supl, "urlChave");
    if (url.empty()) url = URL_CONSULTA_PADRAO;
    _mc(url, 6.5, Alinhamento::Centro, false, 3);
    _mc(fmt_chave(_dados.chave), 7.5, Alinhamento::Centro, false, 3.6, Fonte::Courier);

    const std::string qr_code = _t(supl, "qrCode");
    if (qr_code.empty()) return;
    const Imagem1Bit qr = qrcode_imagem(qr_code);
    ln(1);
    _garantir_espaco(LADO_QR_MM);  // the code is never cut by the page's bottom
    _pdf.imagem(qr, X_QR_MM, _y, LADO_QR_MM, LADO_QR_MM);
    _y += LADO_QR_MM + 1;
}

std::string renderizar_danfce(const Elemento& xml_root) {
    Danfce danfce(xml_root);
    return danfce.para_bytes();
}

void gerar_danfce(const Elemento& xml_root, const std::string& output_path) {
    const std::string bytes = renderizar_danfce(xml_root);
    gravar_arquivo(output_path, bytes);
}

}  // namespace talvora
