// Draws the laid-out DANFE, page by page. Nothing here measures or decides where a block
// goes: every line and position comes from the Diagramacao.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "codigos_barras.hpp"
#include "diagramacao.hpp"

namespace talvora::danfe {

namespace {

const Cor PRETO{0, 0, 0};
const Cor CINZA_DIVISOR{0.65, 0.65, 0.65};
constexpr double ESPESSURA_MOLDURA = 0.2;
constexpr double ESPESSURA_DIVISOR = 0.1;
constexpr double TAMANHO_MAXIMO_MARCA = 80;

// Lines [ini, fim) of `t`, the first one's top at `y`, aligned inside [x, x + largura].
void _linhas(DocumentoPdf& pdf, const Texto& t, double x, double y, double largura, std::size_t ini = 0,
             std::size_t fim = SIZE_MAX) {
    fim = std::min(fim, t.linhas.size());
    const double lh = entrelinha(t.tamanho);
    for (std::size_t i = ini; i < fim; ++i)
        pdf.texto_alinhado(x, largura, y + ascendente(t.tamanho) + static_cast<double>(i - ini) * lh, t.linhas[i],
                           t.alinhamento, t.fonte, t.tamanho);
}

// A value set smaller than its row's size (a number that had to shrink) keeps the
// baseline of its neighbours.
double _ajuste_linha_de_base(const Texto& t, double tamanho_da_linha) {
    return ascendente(tamanho_da_linha) - ascendente(t.tamanho);
}

void _linha_campos(DocumentoPdf& pdf, const LinhaCampos& l, double y) {
    double tamanho = 0;
    for (const Celula& c : l.celulas) tamanho = std::max(tamanho, c.valor.tamanho);
    for (const Celula& c : l.celulas) {
        pdf.retangulo(c.x, y, c.largura, l.altura);
        const double util = c.largura - 2 * FOLGA_H;
        _linhas(pdf, c.rotulo, c.x + FOLGA_H, y + FOLGA_V, util);
        // Every value of the row below the tallest label, so they share one baseline.
        _linhas(pdf, c.valor, c.x + FOLGA_H, y + FOLGA_V + l.altura_rotulos + _ajuste_linha_de_base(c.valor, tamanho),
                util);
    }
}

void _titulo(DocumentoPdf& pdf, const Geometria& g, double y, std::string_view titulo) {
    pdf.texto(g.x + 0.3, y + ALTURA_TITULO - 0.8, titulo, Fonte::TimesBold, TAM_TITULO_BLOCO);
}

void _codigo_barras(DocumentoPdf& pdf, std::string_view dados, double x, double y, double largura) {
    if (dados.empty()) return;
    try {
        desenhar_code128(pdf, dados, x, y, largura, ALTURA_BARRAS, 10);
    } catch (const Erro&) {
        // A key that Code 128 cannot carry leaves the space blank; the key is still printed.
    }
}

// The receipt stub in its own coordinates: u runs along it, v across it (from its top
// edge in portrait, from its left edge in landscape, where the text reads upwards).
class Quadro {
public:
    Quadro(DocumentoPdf& pdf, const Geometria& g)
        : _pdf(pdf), _girado(g.paisagem), _x0(MARGEM), _y0(MARGEM), _comprimento(g.canhoto_comprimento) {}

    void retangulo(double u, double v, double largura, double altura) {
        if (_girado)
            _pdf.retangulo(_x0 + v, _y0 + _comprimento - u - largura, altura, largura);
        else
            _pdf.retangulo(_x0 + u, _y0 + v, largura, altura);
    }

    void texto(double u, double largura, double v_base, std::string_view texto, Alinhamento a, Fonte f, double tam) {
        const double folga = largura - largura_texto(texto, f, tam);
        const double desloc = a == Alinhamento::Esquerda ? 0 : a == Alinhamento::Centro ? folga / 2 : folga;
        if (_girado)
            _pdf.texto_rotacionado(_x0 + v_base, _y0 + _comprimento - u - desloc, 90, texto, f, tam);
        else
            _pdf.texto(_x0 + u + desloc, _y0 + v_base, texto, f, tam);
    }

    void linhas(const Texto& t, double u, double largura, double v) {
        for (std::size_t i = 0; i < t.linhas.size(); ++i)
            texto(u, largura, v + ascendente(t.tamanho) + static_cast<double>(i) * entrelinha(t.tamanho), t.linhas[i],
                  t.alinhamento, t.fonte, t.tamanho);
    }

    // The dashed cutting line across the stub's whole length, at `v`.
    void corte(double v) {
        if (!_girado) {
            _pdf.linha_tracejada(_x0, _x0 + _comprimento, _y0 + v, 1.5, 1);
            return;
        }
        for (double y = _y0; y < _y0 + _comprimento; y += 2.5)
            _pdf.linha(_x0 + v, y, _x0 + v, std::min(y + 1.5, _y0 + _comprimento));
    }

private:
    DocumentoPdf& _pdf;
    bool _girado;
    double _x0, _y0, _comprimento;
};

void _canhoto(DocumentoPdf& pdf, const Diagramacao& d) {
    const Geometria& g = d.geo;
    const Canhoto& c = d.canhoto;
    Quadro q(pdf, g);
    const double L = g.canhoto_comprimento, T = g.canhoto_espessura;
    const double corpo = L - c.largura_numero;
    q.retangulo(0, 0, corpo, c.altura_recebemos);
    q.linhas(c.recebemos, FOLGA_H, corpo - 2 * FOLGA_H, FOLGA_V);

    const double data = 40;
    const double v2 = c.altura_recebemos;
    q.retangulo(0, v2, data, T - v2);
    q.retangulo(data, v2, corpo - data, T - v2);
    const double base_rotulo = v2 + FOLGA_V + ascendente(TAM_ROTULO);
    q.texto(FOLGA_H, data, base_rotulo, "DATA DE RECEBIMENTO", Alinhamento::Esquerda, Fonte::TimesRoman, TAM_ROTULO);
    q.texto(data + FOLGA_H, corpo - data, base_rotulo, "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR", Alinhamento::Esquerda,
            Fonte::TimesRoman, TAM_ROTULO);

    q.retangulo(corpo, 0, c.largura_numero, T);
    q.linhas(c.numero, corpo + FOLGA_H, c.largura_numero - 2 * FOLGA_H, (T - c.numero.altura()) / 2);
    q.corte(T + 1.5);
}

void _cabecalho(DocumentoPdf& pdf, const Diagramacao& d, const Nota& n, double y, int folha, int folhas) {
    const Geometria& g = d.geo;
    const Cabecalho& c = d.cabecalho;
    const double h = c.altura_quadros;

    // Issuer: its name and address centred in the space below the label.
    const double xe = g.x, we = c.largura_emitente;
    pdf.retangulo(xe, y, we, h);
    pdf.texto(xe + FOLGA_H, y + FOLGA_V + ascendente(TAM_ROTULO), "IDENTIFICAÇÃO DO EMITENTE", Fonte::TimesRoman,
              TAM_ROTULO);
    const double topo_emit = y + FOLGA_V + entrelinha(TAM_ROTULO);
    const double conteudo = c.emitente_nome.altura() + 1 + c.emitente_dados.altura();
    const double ye = topo_emit + std::max(0.0, (y + h - FOLGA_V - topo_emit - conteudo) / 2);
    _linhas(pdf, c.emitente_nome, xe + FOLGA_H, ye, we - 2 * FOLGA_H);
    _linhas(pdf, c.emitente_dados, xe + FOLGA_H, ye + c.emitente_nome.altura() + 1, we - 2 * FOLGA_H);

    // DANFE box.
    const double xd = xe + we, wd = c.largura_danfe, ud = wd - 2 * FOLGA_H;
    pdf.retangulo(xd, y, wd, h);
    double yd = y + FOLGA_V;
    pdf.texto_alinhado(xd + FOLGA_H, ud, yd + ascendente(TAM_DANFE), "DANFE", Alinhamento::Centro, Fonte::TimesBold,
                       TAM_DANFE);
    yd += entrelinha(TAM_DANFE);
    _linhas(pdf, c.documento_auxiliar, xd + FOLGA_H, yd, ud);
    yd += c.documento_auxiliar.altura() + 1;
    const double lh8 = entrelinha(TAM_DOC_AUXILIAR);
    const double bloco = std::max(2 * lh8, 6.0);
    const double y_es = yd + (bloco - 2 * lh8) / 2;
    pdf.texto(xd + FOLGA_H + 1, y_es + ascendente(TAM_DOC_AUXILIAR), "0 - ENTRADA", Fonte::TimesRoman,
              TAM_DOC_AUXILIAR);
    pdf.texto(xd + FOLGA_H + 1, y_es + lh8 + ascendente(TAM_DOC_AUXILIAR), "1 - SAÍDA", Fonte::TimesRoman,
              TAM_DOC_AUXILIAR);
    const double lado = 6, xq = xd + wd - FOLGA_H - 1 - lado;
    pdf.retangulo(xq, yd + (bloco - lado) / 2, lado, lado);
    pdf.texto_alinhado(xq, lado, yd + (bloco - lado) / 2 + 4.6, n.tp_nf, Alinhamento::Centro, Fonte::TimesBold, 12);
    yd += bloco + 1;
    _linhas(pdf, c.numeracao, xd + FOLGA_H, yd, ud);
    yd += c.numeracao.altura();
    pdf.texto_alinhado(xd + FOLGA_H, ud, yd + ascendente(TAM_NUMERACAO),
                       "FOLHA " + std::to_string(folha) + "/" + std::to_string(folhas), Alinhamento::Centro,
                       Fonte::TimesBold, TAM_NUMERACAO);

    // Key box: the bars, the key in groups of four, then field 1.
    const double xk = xd + wd, wk = c.largura_chave, uk = wk - 2 * FOLGA_H;
    pdf.retangulo(xk, y, wk, h);
    _codigo_barras(pdf, n.chave, xk + 1, y + 1, wk - 2);
    double yk = y + 1 + ALTURA_BARRAS + 1;
    pdf.linha(xk, yk, xk + wk, yk);
    yk += FOLGA_V;
    pdf.texto(xk + FOLGA_H, yk + ascendente(TAM_ROTULO), "CHAVE DE ACESSO", Fonte::TimesRoman, TAM_ROTULO);
    yk += entrelinha(TAM_ROTULO);
    _linhas(pdf, c.chave, xk + FOLGA_H, yk, uk);
    yk += c.chave.altura() + FOLGA_V;
    pdf.linha(xk, yk, xk + wk, yk);
    if (!c.codigo_contingencia.empty()) {
        _codigo_barras(pdf, c.codigo_contingencia, xk + 1, yk + 1, wk - 2);
    } else {
        const double livre = y + h - yk - c.consulta.altura();
        _linhas(pdf, c.consulta, xk + FOLGA_H, yk + std::max(0.5, livre / 2), uk);
    }

    double yr = y + h;
    _linha_campos(pdf, c.natureza, yr);
    yr += c.natureza.altura;
    _linha_campos(pdf, c.inscricoes, yr);
}

// The watermarks across the page's diagonal, one below the other, under everything else.
void _marcas(DocumentoPdf& pdf, const Diagramacao& d) {
    if (d.marcas.empty()) return;
    const double W = d.geo.largura_pagina, H = d.geo.altura_pagina;
    const double angulo = std::atan2(H, W);
    const double ux = std::cos(angulo), uy = -std::sin(angulo);  // along the text, y downwards
    const double nx = std::sin(angulo), ny = std::cos(angulo);   // from the text's top to its foot
    const double diagonal = std::hypot(W, H);

    std::vector<double> tamanhos;
    double maior = 0;
    for (const Marca& m : d.marcas) {
        const double por_ponto = largura_texto(m.texto, Fonte::TimesBold, 1);
        tamanhos.push_back(std::min(TAMANHO_MAXIMO_MARCA, 0.75 * diagonal / std::max(por_ponto, 1e-6)));
        maior = std::max(maior, tamanhos.back());
    }
    const double passo = 1.2 * maior / PT_POR_MM;
    const double meio = (static_cast<double>(d.marcas.size()) - 1) / 2;
    for (std::size_t i = 0; i < d.marcas.size(); ++i) {
        const Marca& m = d.marcas[i];
        const double largura = largura_texto(m.texto, Fonte::TimesBold, tamanhos[i]);
        // Baseline half a cap height below the centre line, so the letters sit on it.
        const double desloc = (static_cast<double>(i) - meio) * passo + 0.33 * tamanhos[i] / PT_POR_MM;
        const double cx = W / 2 + nx * desloc, cy = H / 2 + ny * desloc;
        pdf.cor_texto(m.cor);
        pdf.texto_rotacionado(cx - ux * largura / 2, cy - uy * largura / 2, angulo * 180 / std::numbers::pi, m.texto,
                              Fonte::TimesBold, tamanhos[i]);
    }
    pdf.cor_texto(PRETO);
}

void _abertura_produtos(DocumentoPdf& pdf, const Diagramacao& d, const Pagina& pg, double y_abertura) {
    const Geometria& g = d.geo;
    const TabelaProdutos& t = d.produtos;
    _titulo(pdf, g, y_abertura, "DADOS DOS PRODUTOS / SERVIÇOS");
    const double topo = y_abertura + ALTURA_TITULO;
    const double fim = std::max(pg.fim_produtos, topo + t.altura_cabecalho);
    pdf.retangulo(g.x, topo, g.largura, fim - topo);
    pdf.linha(g.x, topo + t.altura_cabecalho, g.x + g.largura, topo + t.altura_cabecalho);
    for (std::size_t i = 0; i < t.colunas.size(); ++i) {
        const Coluna& c = t.colunas[i];
        if (i > 0) pdf.linha(c.x, topo, c.x, fim);
        const double v = topo + (t.altura_cabecalho - c.rotulo.altura()) / 2;
        _linhas(pdf, c.rotulo, c.x + FOLGA_H, v, c.largura - 2 * FOLGA_H);
    }
}

void _item(DocumentoPdf& pdf, const Diagramacao& d, const Faixa& f, bool primeiro_da_pagina) {
    const TabelaProdutos& t = d.produtos;
    if (!primeiro_da_pagina) {
        pdf.cor_linha(CINZA_DIVISOR);
        pdf.espessura_linha(ESPESSURA_DIVISOR);
        pdf.linha(d.geo.x, f.y, d.geo.x + d.geo.largura, f.y);
        pdf.cor_linha(PRETO);
        pdf.espessura_linha(ESPESSURA_MOLDURA);
    }
    const LinhaItem& it = t.itens[static_cast<std::size_t>(f.indice)];
    for (std::size_t c = 0; c < t.colunas.size(); ++c) {
        const Coluna& col = t.colunas[c];
        _linhas(pdf, it.colunas[c], col.x + FOLGA_H, f.y + FOLGA_V + _ajuste_linha_de_base(it.colunas[c], TAM_ITEM),
                col.largura - 2 * FOLGA_H, static_cast<std::size_t>(f.linha_ini),
                static_cast<std::size_t>(f.linha_fim));
    }
}

void _info_continuacao(DocumentoPdf& pdf, const Diagramacao& d, const Faixa& f) {
    const Geometria& g = d.geo;
    const double topo = f.y - altura_abertura(d, Secao::InfoContinuacao);
    if (f.abre_secao) _titulo(pdf, g, topo, "DADOS ADICIONAIS (CONTINUAÇÃO)");
    const double caixa = topo + ALTURA_TITULO;
    pdf.retangulo(g.x, caixa, g.largura, f.y + f.altura - caixa);
    pdf.texto(g.x + FOLGA_H, caixa + FOLGA_V + ascendente(TAM_ROTULO), "INFORMAÇÕES COMPLEMENTARES", Fonte::TimesRoman,
              TAM_ROTULO);
    _linhas(pdf, d.info_continuacao, g.x + FOLGA_H, f.y, g.largura - 2 * FOLGA_H, static_cast<std::size_t>(f.linha_ini),
            static_cast<std::size_t>(f.linha_fim));
}

// ISSQN and the additional information at the foot of page 1.
void _rodape_pagina1(DocumentoPdf& pdf, const Diagramacao& d) {
    const Geometria& g = d.geo;
    double y = g.base - d.altura_info_pagina1;
    if (!d.issqn.empty()) {
        double yi = y - altura_issqn(d);
        _titulo(pdf, g, yi, "CÁLCULO DO ISSQN");
        yi += ALTURA_TITULO;
        for (const LinhaCampos& l : d.issqn) {
            _linha_campos(pdf, l, yi);
            yi += l.altura;
        }
    }
    _titulo(pdf, g, y, "DADOS ADICIONAIS");
    y += ALTURA_TITULO;
    const double h = g.base - y;
    const double wi = d.largura_info_pagina1;
    pdf.retangulo(g.x, y, wi, h);
    pdf.retangulo(g.x + wi, y, g.largura - wi, h);
    const double base_rotulo = y + FOLGA_V + ascendente(TAM_ROTULO);
    pdf.texto(g.x + FOLGA_H, base_rotulo, "INFORMAÇÕES COMPLEMENTARES", Fonte::TimesRoman, TAM_ROTULO);
    pdf.texto(g.x + wi + FOLGA_H, base_rotulo, "RESERVADO AO FISCO", Fonte::TimesRoman, TAM_ROTULO);
    _linhas(pdf, d.info_pagina1, g.x + FOLGA_H, y + FOLGA_V + entrelinha(TAM_ROTULO), wi - 2 * FOLGA_H);
}

constexpr std::string_view TITULOS[NUM_SECOES] = {
    "DESTINATÁRIO / REMETENTE",
    "FATURA / DUPLICATAS",
    "CÁLCULO DO IMPOSTO",
    "TRANSPORTADOR / VOLUMES TRANSPORTADOS",
    "DADOS DOS PRODUTOS / SERVIÇOS",
    "DADOS ADICIONAIS (CONTINUAÇÃO)",
};

constexpr std::string_view TITULO_FATURA_CONTINUA = "FATURA / DUPLICATAS - DEMAIS DUPLICATAS EM DADOS ADICIONAIS";

void _pagina(DocumentoPdf& pdf, const Diagramacao& d, const Nota& n, std::size_t p) {
    const Geometria& g = d.geo;
    pdf.nova_pagina(g.largura_pagina, g.altura_pagina);
    _marcas(pdf, d);
    pdf.cor_linha(PRETO);
    pdf.espessura_linha(ESPESSURA_MOLDURA);
    if (p == 0) _canhoto(pdf, d);
    _cabecalho(pdf, d, n, p == 0 ? g.topo_pagina1 : g.topo, static_cast<int>(p) + 1,
               static_cast<int>(d.paginas.size()));

    const Pagina& pg = d.paginas[p];
    bool primeiro_item = true;
    for (const Faixa& f : pg.faixas) {
        const auto s = static_cast<std::size_t>(f.secao);
        switch (f.secao) {
            case Secao::Produtos:
                if (f.abre_secao) _abertura_produtos(pdf, d, pg, f.y - altura_abertura(d, f.secao));
                if (f.indice >= 0) {
                    _item(pdf, d, f, primeiro_item);
                    primeiro_item = false;
                }
                break;
            case Secao::InfoContinuacao:
                _info_continuacao(pdf, d, f);
                break;
            default:
                if (f.abre_secao)
                    _titulo(pdf, g, f.y - ALTURA_TITULO,
                            f.secao == Secao::Fatura && d.fatura_continua ? TITULO_FATURA_CONTINUA : TITULOS[s]);
                _linha_campos(pdf, d.linhas[s][static_cast<std::size_t>(f.indice)], f.y);
        }
    }
    if (p == 0) _rodape_pagina1(pdf, d);
}

}  // namespace

void desenhar(const Diagramacao& d, const Nota& nota, DocumentoPdf& pdf) {
    for (std::size_t p = 0; p < d.paginas.size(); ++p) _pagina(pdf, d, nota, p);
}

}  // namespace talvora::danfe
