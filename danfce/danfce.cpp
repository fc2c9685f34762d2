// Laying out and drawing the receipt from its record.
#include "danfce.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>
#include <variant>

#include "codigos_barras.hpp"
#include "danfce_doc.hpp"

namespace talvora {

namespace {

constexpr double _EPSILON_MM = 1e-9;
constexpr Cor _VERMELHO{180.0 / 255.0, 0, 0};
constexpr Cor _PRETO{0, 0, 0};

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

// The largest size, in tenths of a point, at which a bold line fits the content width, between
// `minimo` and `maximo`: below `minimo` the text wraps instead.
double _tamanho_que_cabe(std::string_view texto, double maximo, double minimo) {
    const double largura_1pt = largura_texto(texto, Fonte::HelveticaBold, 1);
    if (largura_1pt <= 0) return maximo;
    const double cabe = std::floor((CONTENT_WIDTH - _EPSILON_MM) / largura_1pt * 10) / 10;
    return std::clamp(cabe, minimo, maximo);
}

double _topo(const Desenho& d) {
    return std::visit([](const auto& x) { return x.y; }, d);
}

}  // namespace

Danfce::Danfce(const DadosDanfce& dados) : _dados(dados) {
    _pdf.definir_titulo(TITULO_DANFCE);
    _desenhos.reserve(64 + 3 * _dados.itens.size());  // three texts an item, and the rest
    _draw_all();
    _desenhar();
}

void Danfce::_linha(std::string texto, double x, double largura, Alinhamento alinhamento, Fonte fonte, double tamanho,
                    double altura) {
    _desenhos.emplace_back(LinhaTexto{_y, altura, x, largura, std::move(texto), alinhamento, fonte, tamanho, _cor});
}

void Danfce::_mc(std::string_view text, double size, Alinhamento align, bool bold, double h, Fonte font) {
    const Fonte f = _variante(font, bold);
    for (std::string& linha : quebrar_linhas(text, CONTENT_WIDTH, f, size)) {
        _linha(std::move(linha), MARGEM_LATERAL_MM, CONTENT_WIDTH, align, f, size, h);
        _y += h;
    }
}

void Danfce::_row(std::string_view esquerda, std::string_view direita, double size, bool bold) {
    const Fonte f = bold ? Fonte::HelveticaBold : Fonte::Helvetica;
    const double largura_esquerda = CONTENT_WIDTH * FRACAO_ESQUERDA_ROW;
    // A value wider than its cell runs to the left over the label's cell, and one wider than
    // the whole row (no real amount is) is drawn smaller, so that it stays on the paper.
    const double largura_direita = largura_texto(direita, f, size);
    const double tamanho_direita = largura_direita > CONTENT_WIDTH ? size * CONTENT_WIDTH / largura_direita : size;
    _linha(std::string(direita), MARGEM_LATERAL_MM, CONTENT_WIDTH, Alinhamento::Direita, f, tamanho_direita,
           ALTURA_ROW_MM);
    // Nearly every row fits on one line: only a wider text is broken.
    if (esquerda.find('\n') == std::string_view::npos &&
        largura_texto(esquerda, f, size) <= largura_esquerda + _EPSILON_MM) {
        _linha(std::string(esquerda), MARGEM_LATERAL_MM, largura_esquerda, Alinhamento::Esquerda, f, size, ALTURA_ROW_MM);
        _y += ALTURA_ROW_MM;
        return;
    }
    for (std::string& linha : quebrar_linhas(esquerda, largura_esquerda, f, size)) {
        _linha(std::move(linha), MARGEM_LATERAL_MM, largura_esquerda, Alinhamento::Esquerda, f, size, ALTURA_ROW_MM);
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
                _pdf.linha_tracejada(MARGEM_LATERAL_MM, PAGE_WIDTH_MM - MARGEM_LATERAL_MM, y, TRACO_MM, TRACO_MM);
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
    // A warning reads as one line: a little smaller rather than broken in two.
    _mc(texto, _tamanho_que_cabe(texto, tamanho, 0.85 * tamanho), Alinhamento::Centro, true, altura);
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
    if (!_dados.homologacao) return;
    _aviso("AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL", 8, 3.6);
    ln(1);
}

void Danfce::_draw_emitente() {
    const DadosDanfce& d = _dados;
    _mc(d.emitente_nome, 9, Alinhamento::Centro, true, 3.8);
    _mc((d.emitente_cpf ? "CPF: " : "CNPJ: ") + d.emitente_documento + "  IE: " + d.emitente_ie, 7,
        Alinhamento::Centro);
    _mc(d.logradouro + ", " + d.numero + (d.complemento.empty() ? "" : ", " + d.complemento) + " - " + d.bairro + "\n" +
            d.municipio + "/" + d.uf + (d.cep.empty() ? "" : " - CEP " + d.cep),
        7, Alinhamento::Centro);
    ln(1);
}

void Danfce::_draw_titulo() {
    _line_dashed();
    _mc("DANFCE - Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica", 6.5, Alinhamento::Centro, true);
    _line_dashed();
    if (_dados.contingencia && _dados.protocolo.empty()) {
        // Issued offline and not yet authorised: said below the header and again below the
        // identification.
        _draw_contingencia();
        _line_dashed();
    }
}

void Danfce::_draw_contingencia() {
    _mc("EMITIDA EM CONTINGÊNCIA", 8, Alinhamento::Centro, true, 3.6);
    if (_dados.protocolo.empty()) _mc("Pendente de autorização", 7, Alinhamento::Centro, true);
}

void Danfce::_draw_itens() {
    _mc("ITEM  CÓDIGO  DESCRIÇÃO", 6.5, Alinhamento::Esquerda, true, 3.2);
    std::size_t numero = 0;
    for (const ItemDanfce& item : _dados.itens) {
        if (numero > 0) _inicios_itens.push_back(_y);
        std::string texto = _numero_item(++numero) + " ";
        for (const std::string& parte : {item.codigo, item.descricao})
            if (!parte.empty()) texto += (texto.back() == ' ' ? "" : " ") + parte;
        _mc(texto, 7);
        _row(item.quantidade + " " + item.unidade + " x " + item.valor_unitario, item.valor_total);
    }
    _line_dashed();
}

void Danfce::_draw_totais() {
    const DadosDanfce& d = _dados;
    _row("Qtd. total de itens", std::to_string(d.itens.size()));
    _row("Valor total R$", d.valor_produtos);
    if (!d.desconto.empty()) _row("Desconto R$", d.desconto);
    if (!d.acrescimos.empty()) _row("Acréscimos R$", d.acrescimos);
    _row("VALOR A PAGAR R$", d.valor_a_pagar, 8.5, true);
    ln(0.5);
}

void Danfce::_draw_pagamentos() {
    if (!_dados.tem_pagamentos) return;
    _line_dashed();
    _mc("FORMA DE PAGAMENTO", 6.5, Alinhamento::Esquerda, true, 3.2);
    for (const PagamentoDanfce& p : _dados.pagamentos) _row(p.forma, p.valor);
    if (!_dados.troco.empty()) _row("Troco R$", _dados.troco);
    ln(0.5);
}

void Danfce::_draw_consumidor() {
    const DadosDanfce& d = _dados;
    _line_dashed();
    if (!d.consumidor_identificado) {
        _mc("CONSUMIDOR NÃO IDENTIFICADO", 7);
        return;
    }
    std::string texto =
        (d.consumidor_estrangeiro ? "CONSUMIDOR ID. ESTRANGEIRO: " : "CONSUMIDOR CPF/CNPJ: ") + d.consumidor_documento;
    if (!d.consumidor_nome.empty()) texto += "\n" + d.consumidor_nome;
    if (!d.consumidor_endereco.empty()) texto += "\n" + d.consumidor_endereco;
    _mc(texto, 7);
}

void Danfce::_draw_tributos() {
    if (_dados.tributos.empty()) return;
    _mc("Valor aproximado dos tributos: R$ " + _dados.tributos + " (Lei Federal 12.741/2012)", 6, Alinhamento::Esquerda,
        false, 3);
    ln(0.5);
}

void Danfce::_draw_identificacao() {
    const DadosDanfce& d = _dados;
    _line_dashed();
    if (d.contingencia) _draw_contingencia();
    _mc("NFC-e Nº " + d.numero_nota + "  Série " + d.serie + "\nEmissão: " + d.emissao, 7);
    if (!d.protocolo.empty()) {
        // A denied note's protocol registers the denial, not an authorisation.
        const std::string rotulo =
            d.situacao == SituacaoUso::Denegada ? "Protocolo de denegação de uso: " : "Protocolo de autorização: ";
        _mc(rotulo + d.protocolo + "\n" + d.recebimento, 7);
    }
    if (!d.mensagem_protocolo.empty()) _mc(d.mensagem_protocolo, 7);
    if (d.protocolo.empty() && !d.contingencia) _aviso("SEM PROTOCOLO DE AUTORIZAÇÃO", 8, 3.6);
    ln(0.5);
}

void Danfce::_draw_chave_qrcode() {
    _line_dashed();
    _mc("Consulte pela Chave de Acesso em:", 7, Alinhamento::Centro, true);
    _mc(_dados.url_consulta, 6.5, Alinhamento::Centro, false, 3);
    _mc(_dados.chave, _tamanho_que_cabe(_dados.chave, TAMANHO_MAXIMO_CHAVE_PT, TAMANHO_MINIMO_CHAVE_PT),
        Alinhamento::Centro, true, 3.4);

    ln(1);
    if (_dados.qr_code.empty()) {
        // Said where the QR Code would stand, so that a receipt without one is not taken for complete.
        _aviso(SEM_QR_CODE, 8, 3.6);
        ln(1);
        return;
    }
    _desenhos.emplace_back(ImagemQr{_y, X_QR_MM, LADO_QR_MM, qrcode_imagem(_dados.qr_code)});
    _y += LADO_QR_MM + 1;
}

void Danfce::_draw_mensagens() {
    const std::string& fisco = _dados.inf_ad_fisco;
    const std::string& contribuinte = _dados.inf_cpl;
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

std::string renderizar_danfce(const DadosDanfce& dados) { return Danfce(dados).para_bytes(); }

}  // namespace talvora
