// Laying out and drawing the printed event in the DANFE's manner: boxed fields with small
// capital labels, block titles above their boxes, the key with its Code 128. Every box is
// measured before it is drawn; a text too long for the page goes on in a box of the next.
#include <algorithm>

#include "codigos_barras.hpp"
#include "daevento.hpp"
#include "pdf_doc.hpp"

namespace talvora {

namespace {

constexpr double LARGURA_PAGINA = 210, ALTURA_PAGINA = 297;  // A4, mm
constexpr double MARGEM = 5;
constexpr double LARGURA_UTIL = LARGURA_PAGINA - 2 * MARGEM;
constexpr double FIM_UTIL = ALTURA_PAGINA - MARGEM;
constexpr double FOLGA_H = 0.8, FOLGA_V = 0.5;  // between a box's border and its text
constexpr double TAM_TITULO_BLOCO = 6, TAM_ROTULO = 6, TAM_VALOR = 10, TAM_NOME = 14, TAM_AUXILIAR = 8;
constexpr double TAM_MARCA = 12, TAM_CONDICOES = 8;
constexpr double ALTURA_TITULO = 3.2;  // a block's title above its box
constexpr double ALTURA_BARRAS = 10;
constexpr double ESPACO_BLOCOS = 1;

double _entrelinha(double pt) { return pt * 1.15 / PT_POR_MM; }
double _ascendente(double pt) { return pt * 0.9 / PT_POR_MM; }

// One boxed field of a row: its label, its value and its width.
struct Campo {
    std::string_view rotulo;
    std::string valor;
    double largura;
};

class Desenho {
public:
    explicit Desenho(const DadosDaevento& d) : _d(d) {
        _pdf.definir_titulo(_titulo_documento());
        _pdf.nova_pagina(LARGURA_PAGINA, ALTURA_PAGINA);
        _pdf.espessura_linha(0.2);
    }

    std::string desenhar() {
        _cabecalho();
        if (!_d.registrado) _marca("EVENTO SEM PROTOCOLO DE REGISTRO");
        if (_d.homologacao) _marca("EMITIDO EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL");
        _bloco_titulo("DADOS DA " + _modelo_maiusculo());
        _linha_campos({{"NÚMERO", _d.numero, 40},
                       {"SÉRIE", _d.serie, 25},
                       {"MODELO", _d.modelo, 25},
                       {"CNPJ/CPF DO EMITENTE", _d.emitente, LARGURA_UTIL - 90}});
        _bloco_titulo("DADOS DO EVENTO");
        _linha_campos({{"TIPO DO EVENTO", _d.tipo, 30},
                       {"DATA E HORA DO EVENTO", _d.data, 50},
                       {"SEQUÊNCIA DO EVENTO", _d.sequencia, 35},
                       {"ÓRGÃO", _d.orgao, 20},
                       {"CNPJ/CPF DO AUTOR DO EVENTO", _d.autor, LARGURA_UTIL - 135}});
        _bloco_titulo("REGISTRO DO EVENTO");
        std::vector<Campo> registro{{"PROTOCOLO DE REGISTRO", _d.protocolo, 50},
                                    {"DATA E HORA DO REGISTRO", _d.registro, 50}};
        if (!_d.protocolo_nota.empty()) registro.push_back({"PROTOCOLO DA NOTA CANCELADA", _d.protocolo_nota, 50});
        double resto = LARGURA_UTIL;
        for (const Campo& c : registro) resto -= c.largura;
        registro.push_back({"SITUAÇÃO", _d.situacao, resto});
        _linha_campos(registro);
        for (const TextoDaevento& t : _d.textos)
            _texto_em_bloco(t.titulo, t.texto, t.titulo == "CONDIÇÕES DE USO" ? TAM_CONDICOES : TAM_VALOR);
        return _pdf.para_bytes();
    }

private:
    std::string _modelo_maiusculo() const { return _d.modelo == "NFC-e" ? "NFC-E" : "NF-E"; }

    std::string _titulo_documento() const {
        std::string t = _d.titulo + " - " + _d.modelo;
        if (!_d.numero.empty()) t += " " + _d.numero;
        if (!_d.serie.empty()) t += " série " + _d.serie;
        return t;
    }

    // Lines of `texto` wrapped to `largura`.
    static std::vector<std::string> _quebrar(std::string_view texto, double largura, Fonte f, double tam) {
        return quebrar_linhas(texto, largura, f, tam);
    }

    void _garantir(double altura) {
        if (_y + altura <= FIM_UTIL || _y <= MARGEM) return;
        _pdf.nova_pagina(LARGURA_PAGINA, ALTURA_PAGINA);
        _y = MARGEM;
    }

    // The event's name and the document's kind on the left; the key with its barcode on the right.
    void _cabecalho() {
        constexpr double largura_nome = 105, altura = 26;
        const double x_chave = MARGEM + largura_nome, largura_chave = LARGURA_UTIL - largura_nome;
        _pdf.retangulo(MARGEM, _y, largura_nome, altura);
        _pdf.retangulo(x_chave, _y, largura_chave, altura);

        const std::vector<std::string> nome =
            _quebrar(_d.titulo, largura_nome - 2 * FOLGA_H, Fonte::TimesBold, TAM_NOME);
        const std::string auxiliar = "DOCUMENTO AUXILIAR DE EVENTO DA " + _modelo_maiusculo();
        const double altura_textos =
            static_cast<double>(nome.size()) * _entrelinha(TAM_NOME) + _entrelinha(TAM_AUXILIAR);
        double y = _y + std::max(FOLGA_V, (altura - altura_textos) / 2);
        for (const std::string& linha : nome) {
            _pdf.texto_alinhado(MARGEM, largura_nome, y + _ascendente(TAM_NOME), linha, Alinhamento::Centro,
                                Fonte::TimesBold, TAM_NOME);
            y += _entrelinha(TAM_NOME);
        }
        _pdf.texto_alinhado(MARGEM, largura_nome, y + _ascendente(TAM_AUXILIAR), auxiliar, Alinhamento::Centro,
                            Fonte::TimesRoman, TAM_AUXILIAR);

        _pdf.texto(x_chave + FOLGA_H, _y + FOLGA_V + _ascendente(TAM_ROTULO),
                   "CHAVE DE ACESSO DA " + _modelo_maiusculo(), Fonte::TimesRoman, TAM_ROTULO);
        if (!_d.chave.empty()) {
            try {
                desenhar_code128(_pdf, _d.chave, x_chave + 2, _y + 4.5, largura_chave - 4, ALTURA_BARRAS, 10);
            } catch (const Erro&) {
                // A key that Code 128 cannot carry leaves the space blank; the key is still printed.
            }
        }
        _pdf.texto_alinhado(x_chave, largura_chave, _y + 4.5 + ALTURA_BARRAS + 2 + _ascendente(TAM_VALOR),
                            _d.chave_formatada, Alinhamento::Centro, Fonte::TimesBold, TAM_VALOR);
        _y += altura + ESPACO_BLOCOS;
    }

    // A warning across the page, in a box of its own.
    void _marca(std::string_view texto) {
        const double altura = _entrelinha(TAM_MARCA) + 2 * FOLGA_V + 1;
        _garantir(altura);
        _pdf.retangulo(MARGEM, _y, LARGURA_UTIL, altura);
        _pdf.texto_alinhado(MARGEM, LARGURA_UTIL, _y + FOLGA_V + 0.5 + _ascendente(TAM_MARCA), texto,
                            Alinhamento::Centro, Fonte::TimesBold, TAM_MARCA);
        _y += altura + ESPACO_BLOCOS;
    }

    void _bloco_titulo(std::string_view titulo) {
        // A title is never left alone at the foot of a page.
        _garantir(ALTURA_TITULO + 3 * _entrelinha(TAM_VALOR));
        _pdf.texto(MARGEM + 0.3, _y + ALTURA_TITULO - 0.8, titulo, Fonte::TimesBold, TAM_TITULO_BLOCO);
        _y += ALTURA_TITULO;
    }

    // One row of boxed fields, as tall as its tallest value wrapped to its box.
    void _linha_campos(const std::vector<Campo>& campos) {
        std::vector<std::vector<std::string>> valores;
        std::size_t linhas = 1;
        for (const Campo& c : campos) {
            valores.push_back(_quebrar(c.valor, c.largura - 2 * FOLGA_H, Fonte::TimesRoman, TAM_VALOR));
            linhas = std::max(linhas, valores.back().size());
        }
        const double altura_rotulo = _entrelinha(TAM_ROTULO);
        const double altura = 2 * FOLGA_V + altura_rotulo + static_cast<double>(linhas) * _entrelinha(TAM_VALOR);
        _garantir(altura);
        double x = MARGEM;
        for (std::size_t i = 0; i < campos.size(); ++i) {
            const Campo& c = campos[i];
            _pdf.retangulo(x, _y, c.largura, altura);
            _pdf.texto(x + FOLGA_H, _y + FOLGA_V + _ascendente(TAM_ROTULO), c.rotulo, Fonte::TimesRoman, TAM_ROTULO);
            double y = _y + FOLGA_V + altura_rotulo;
            for (const std::string& linha : valores[i]) {
                _pdf.texto(x + FOLGA_H, y + _ascendente(TAM_VALOR), linha, Fonte::TimesRoman, TAM_VALOR);
                y += _entrelinha(TAM_VALOR);
            }
            x += c.largura;
        }
        _y += altura + ESPACO_BLOCOS;
    }

    // A titled block of free text; what does not fit on the page goes on in a box of the next.
    void _texto_em_bloco(std::string_view titulo, std::string_view texto, double tamanho) {
        const std::vector<std::string> linhas = _quebrar(texto, LARGURA_UTIL - 2 * FOLGA_H, Fonte::TimesRoman, tamanho);
        const double lh = _entrelinha(tamanho);
        std::size_t i = 0;
        bool continuacao = false;
        do {
            _bloco_titulo(continuacao ? std::string(titulo) + " (CONTINUAÇÃO)" : std::string(titulo));
            const double livre = FIM_UTIL - _y - 2 * FOLGA_V;
            const std::size_t cabem = std::max<std::size_t>(1, static_cast<std::size_t>(livre / lh));
            const std::size_t fim = std::min(linhas.size(), i + cabem);
            const std::size_t n = std::max<std::size_t>(1, fim - i);  // an empty text keeps one blank line
            const double altura = 2 * FOLGA_V + static_cast<double>(n) * lh;
            _pdf.retangulo(MARGEM, _y, LARGURA_UTIL, altura);
            double y = _y + FOLGA_V;
            for (; i < fim; ++i) {
                _pdf.texto(MARGEM + FOLGA_H, y + _ascendente(tamanho), linhas[i], Fonte::TimesRoman, tamanho);
                y += lh;
            }
            _y += altura + ESPACO_BLOCOS;
            if (i < linhas.size()) {
                _pdf.nova_pagina(LARGURA_PAGINA, ALTURA_PAGINA);
                _y = MARGEM;
                continuacao = true;
            }
        } while (i < linhas.size());
    }

    const DadosDaevento& _d;
    DocumentoPdf _pdf;
    double _y = MARGEM;
};

}  // namespace

std::string renderizar_daevento(const DadosDaevento& dados) { return Desenho(dados).desenhar(); }

}  // namespace talvora
