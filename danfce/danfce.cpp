#include "danfce.hpp"

#include <charconv>
#include <utility>
#include <variant>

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

double _topo(const Desenho& d) {
    return std::visit([](const auto& x) { return x.y; }, d);
}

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
    d.pag_list = inf_nfe.filhos("pag");
    d.pag = d.pag_list.empty() ? Elemento() : d.pag_list.front();
    d.inf_adic = inf_nfe.filho("infAdic");
    d.det_list = inf_nfe.filhos("det");
    d.icms_tot = d.total.filho("ICMSTot");
    d.inf_nfe_supl = _find_recursive(xml_root, "infNFeSupl");
    d.prot_nfe = _find_recursive(xml_root, "protNFe");
    d.chave = chave_de_acesso(inf_nfe);
    d.tp_amb = _t(d.ide, "tpAmb", "1");
    d.tp_emis = _t(d.ide, "tpEmis");
    d.situacao = classificar_uso(xml_root);

    _desenhos.reserve(64 + 3 * d.det_list.size());  // three texts an item, and the rest
    _draw_all();
    _desenhar();
}

void Danfce::ln(double h_mm) { _y += h_mm; }

void Danfce::_linha(std::string texto, double x, double largura, Alinhamento alinhamento, Fonte fonte, double tamanho,
                    double altura) {
    _desenhos.emplace_back(LinhaTexto{_y, altura, x, largura, std::move(texto), alinhamento, fonte, tamanho, _cor});
}

void Danfce::_mc(std::string_view text, double size, Alinhamento align, bool bold, double h, Fonte font) {
    const Fonte f = _variante(font, bold);
    for (std::string& linha : quebrar_linhas(text, CONTENT_WIDTH, f, size)) {
        _linha(std::move(linha), MARGIN_MM, CONTENT_WIDTH, align, f, size, h);
        _y += h;
    }
}

void Danfce::_row(std::string_view esquerda, std::string_view direita, double size, bool bold) {
    const Fonte f = bold ? Fonte::HelveticaBold : Fonte::Helvetica;
    const double largura_esquerda = CONTENT_WIDTH * FRACAO_ESQUERDA_ROW;
    _linha(std::string(direita), MARGIN_MM + largura_esquerda, CONTENT_WIDTH - largura_esquerda, Alinhamento::Direita,
           f, size, ALTURA_ROW_MM);
    // Nearly every row fits on one line: only a wider text is broken.
    if (esquerda.find('\n') == std::string_view::npos &&
        largura_texto(esquerda, f, size) <= largura_esquerda + _EPSILON_MM) {
        _linha(std::string(esquerda), MARGIN_MM, largura_esquerda, Alinhamento::Esquerda, f, size, ALTURA_ROW_MM);
        _y += ALTURA_ROW_MM;
        return;
    }
    for (std::string& linha : quebrar_linhas(esquerda, largura_esquerda, f, size)) {
        _linha(std::move(linha), MARGIN_MM, largura_esquerda, Alinhamento::Esquerda, f, size, ALTURA_ROW_MM);
        _y += ALTURA_ROW_MM;
    }
}

void Danfce::_line_dashed() {
    _desenhos.emplace_back(Tracejado{_y + 1});
    _y += 3;
}

std::vector<double> Danfce::_inicios_paginas() const {
    constexpr double CONTEUDO_MAXIMO = ALTURA_MAXIMA_PAGINA_MM - 2 * MARGIN_MM;
    std::vector<double> inicios{MARGIN_MM};
    while (_y - inicios.back() > CONTEUDO_MAXIMO + _EPSILON_MM) {
        const double inicio = inicios.back();
        const double limite = inicio + CONTEUDO_MAXIMO + _EPSILON_MM;
        const auto cabe = [&](double y) { return y > inicio + _EPSILON_MM && y <= limite; };
        // The last item that begins within the page starts the next one; a strip with no
        // such item (absurdly long texts) is cut before the last line that fits.
        double corte = inicio;
        for (double y : _inicios_itens)
            if (cabe(y)) corte = y;
        if (corte == inicio)
            for (const Desenho& d : _desenhos)
                if (cabe(_topo(d))) corte = _topo(d);
        inicios.push_back(corte == inicio ? limite : corte);
    }
    return inicios;
}

void Danfce::_desenhar() {
    const std::vector<double> inicios = _inicios_paginas();
    auto d = _desenhos.begin();
    for (std::size_t p = 0; p < inicios.size(); ++p) {
        const bool ultima = p + 1 == inicios.size();
        const double fim = ultima ? _y : inicios[p + 1];
        _pdf.nova_pagina(PAGE_WIDTH_MM, fim - inicios[p] + 2 * MARGIN_MM);
        for (; d != _desenhos.end() && (ultima || _topo(*d) < fim - _EPSILON_MM); ++d) {
            const double y = _topo(*d) - inicios[p] + MARGIN_MM;
            if (const auto* l = std::get_if<LinhaTexto>(&*d)) {
                _pdf.cor_texto(l->cor);
                _pdf.texto_alinhado(l->x, l->largura, _linha_base(y, l->altura, l->tamanho_pt), l->texto,
                                    l->alinhamento, l->fonte, l->tamanho_pt);
            } else if (std::holds_alternative<Tracejado>(*d)) {
                _pdf.linha_tracejada(MARGIN_MM, PAGE_WIDTH_MM - MARGIN_MM, y, TRACO_MM, TRACO_MM);
            } else {
                const auto& qr = std::get<ImagemQr>(*d);
                _pdf.imagem(qr.imagem, qr.x, y, qr.lado, qr.lado);
            }
        }
    }
    std::vector<Desenho>().swap(_desenhos);  // drawn: the PDF holds it all now
}

void Danfce::_draw_all() {
    _draw_situacao();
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
    _draw_mensagens();
}

void Danfce::_aviso(std::string_view texto, double tamanho, double altura) {
    _cor = _VERMELHO;
    _mc(texto, tamanho, Alinhamento::Centro, true, altura);
    _cor = _PRETO;
}

void Danfce::_draw_situacao() {
    if (_dados.situacao == SituacaoUso::Cancelada) {
        _aviso("NFC-e CANCELADA", 12, 5);
    } else if (_dados.situacao == SituacaoUso::Denegada) {
        _aviso("NFC-e COM USO DENEGADO", 12, 5);
    } else {
        return;
    }
    ln(1);
}

void Danfce::_draw_ambiente_homologacao() {
    if (_dados.tp_amb != "2") return;
    _aviso("AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL", 8, 3.6);
    ln(1);
}

void Danfce::_draw_emitente() {
    const Elemento& emit = _dados.emit;
    const Elemento ender = emit.filho("enderEmit");
    _mc(_t(emit, "xNome"), 9, Alinhamento::Centro, true, 3.8);
    const std::string cnpj = _t(emit, "CNPJ"), cpf = _t(emit, "CPF");
    const std::string documento =
        cnpj.empty() && !cpf.empty() ? "CPF: " + fmt_cpf_cnpj(cpf) : "CNPJ: " + fmt_cpf_cnpj(cnpj);
    _mc(documento + "  IE: " + _t(emit, "IE"), 7, Alinhamento::Centro);
    const std::string complemento = _t(ender, "xCpl"), cep = _t(ender, "CEP");
    _mc(_t(ender, "xLgr") + ", " + _t(ender, "nro") + (complemento.empty() ? "" : ", " + complemento) + " - " +
            _t(ender, "xBairro") + "\n" + _t(ender, "xMun") + "/" + _t(ender, "UF") +
            (cep.empty() ? "" : " - CEP " + fmt_cep(cep)),
        7, Alinhamento::Centro);
    ln(1);
}

void Danfce::_draw_titulo() {
    _line_dashed();
    _mc("DANFCE - Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica", 6.5, Alinhamento::Centro, true);
    _line_dashed();
}

void Danfce::_draw_itens() {
    _mc("ITEM  CÓDIGO  DESCRIÇÃO", 6.5, Alinhamento::Esquerda, true, 3.2);
    std::size_t numero = 0;
    for (const Elemento& det : _dados.det_list) {
        if (numero > 0) _inicios_itens.push_back(_y);
        const Elemento prod = det.filho("prod");
        std::string texto = _numero_item(++numero) + " ";
        for (const std::string& parte : {_t(prod, "cProd"), _t(prod, "xProd")})
            if (!parte.empty()) texto += (texto.back() == ' ' ? "" : " ") + parte;
        _mc(texto, 7);
        _row(fmt_qtd(_t(prod, "qCom")) + " " + _t(prod, "uCom") + " x " + fmt_unitario(_t(prod, "vUnCom")),
             fmt_money(_t(prod, "vProd")));
    }
    _line_dashed();
}

void Danfce::_draw_totais() {
    const Elemento& tot = _dados.icms_tot;
    const std::string v_desc = _t(tot, "vDesc", "0");
    // Freight, insurance and other charges: what the amount due adds to the items.
    double acrescimos = 0;
    for (std::string_view campo : {"vFrete", "vSeg", "vOutro"}) acrescimos += _ler_valor(campo, _t(tot, campo));
    _row("Qtd. total de itens", std::to_string(_dados.det_list.size()));
    _row("Valor total R$", fmt_money(_t(tot, "vProd", "0")));
    if (_ler_valor("vDesc", v_desc) > 0) _row("Desconto R$", fmt_money(v_desc));
    if (acrescimos > 0) _row("Acréscimos R$", fmt_money(acrescimos));
    _row("VALOR A PAGAR R$", fmt_money(_t(tot, "vNF", "0")), 8.5, true);
    ln(0.5);
}

void Danfce::_draw_pagamentos() {
    if (_dados.pag_list.empty()) return;
    _line_dashed();
    _mc("FORMA DE PAGAMENTO", 6.5, Alinhamento::Esquerda, true, 3.2);
    for (const Elemento& pag : _dados.pag_list) {
        std::vector<Elemento> formas = pag.filhos("detPag");
        if (formas.empty() && pag.filho("tPag")) formas = {pag};  // layout 3.10: the pag is the payment
        for (const Elemento& forma : formas) _row(_rotulo_forma(forma), fmt_money(_t(forma, "vPag", "0")));
    }
    const std::string v_troco = _t(_dados.pag, "vTroco");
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
    if (documento.empty() && dest.filho("idEstrangeiro"))
        texto = "CONSUMIDOR ID. ESTRANGEIRO: " + _t(dest, "idEstrangeiro");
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
    const Elemento inf_prot = _dados.prot_nfe.filho("infProt");
    const std::string n_prot = _t(inf_prot, "nProt");
    const bool contingencia = _dados.tp_emis == "9";
    _line_dashed();
    if (contingencia) {
        _mc("EMITIDA EM CONTINGÊNCIA", 8, Alinhamento::Centro, true, 3.6);
        if (n_prot.empty()) _mc("Pendente de autorização", 7, Alinhamento::Centro, true);
    }
    _mc("NFC-e Nº " + _t(ide, "nNF") + "  Série " + _t(ide, "serie") + "\nEmissão: " + fmt_data(_t(ide, "dhEmi")), 7);
    if (_dados.prot_nfe) {
        const std::string dh_recbto = fmt_data(_t(inf_prot, "dhRecbto"));  // fails even without nProt
        if (!n_prot.empty()) _mc("Protocolo de autorização: " + n_prot + "\n" + dh_recbto, 7);
    }
    if (n_prot.empty() && !contingencia) _aviso("SEM PROTOCOLO DE AUTORIZAÇÃO", 8, 3.6);
    ln(0.5);
}

void Danfce::_draw_chave_qrcode() {
    const Elemento& supl = _dados.inf_nfe_supl;
    _line_dashed();
    _mc("Consulte pela Chave de Acesso em:", 7, Alinhamento::Centro, true);
    std::string url = _t(supl, "urlChave");
    if (url.empty()) url = URL_CONSULTA_PADRAO;
    _mc(url, 6.5, Alinhamento::Centro, false, 3);
    _mc(fmt_chave(_dados.chave), TAMANHO_CHAVE_PT, Alinhamento::Centro, false, 3, Fonte::Courier);

    const std::string qr_code = _t(supl, "qrCode");
    if (qr_code.empty()) return;
    ln(1);
    _desenhos.emplace_back(ImagemQr{_y, X_QR_MM, LADO_QR_MM, qrcode_imagem(qr_code)});
    _y += LADO_QR_MM + 1;
}

void Danfce::_draw_mensagens() {
    const std::string fisco = _t(_dados.inf_adic, "infAdFisco");
    const std::string contribuinte = _t(_dados.inf_adic, "infCpl");
    if (fisco.empty() && contribuinte.empty()) return;
    _line_dashed();
    for (const auto& [titulo, texto] :
         {std::pair<std::string_view, const std::string&>{"INFORMAÇÕES DE INTERESSE DO FISCO", fisco},
          {"INFORMAÇÕES COMPLEMENTARES", contribuinte}}) {
        if (texto.empty()) continue;
        _mc(titulo, 6.5, Alinhamento::Esquerda, true, 3.2);
        _mc(texto, 6.5, Alinhamento::Esquerda, false, 3);
    }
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
