#include "pdf_doc.hpp"

#include <hpdf.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <system_error>

#include "text_utils.hpp"

namespace talvora {

namespace {

// In the order of Fonte.
constexpr std::array<const char*, 6> _NOMES_FONTES = {"Helvetica",  "Helvetica-Bold", "Times-Roman",
                                                      "Times-Bold", "Courier",        "Courier-Bold"};
constexpr const char* _CODIFICACAO = "WinAnsiEncoding";
constexpr double _EPSILON_MM = 1e-9;

double _pt(double mm) { return mm * PT_POR_MM; }

bool _mesma_cor(const Cor& a, const Cor& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Printable ASCII reads the same in UTF-8 and in Windows-1252, byte for byte: such text
// (nearly every field of an NF-e) is measured and broken without transcoding it.
bool _ascii_imprimivel(std::string_view texto) {
    return std::all_of(texto.begin(), texto.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// At least four upper-case hexadecimal digits, the way libharu's error codes are written (0x1025).
std::string _hex(unsigned long valor) {
    char digitos[2 * sizeof valor];
    const auto fim = std::to_chars(digitos, digitos + sizeof digitos, valor, 16).ptr;
    std::string s(digitos, fim);
    if (s.size() < 4) s.insert(0, 4 - s.size(), '0');
    for (char& c : s) c = maiuscula_ascii(c);
    return s;
}

// The first error libharu reported since the last check.
struct _ErroHpdf {
    HPDF_STATUS codigo = HPDF_OK;
    HPDF_STATUS detalhe = HPDF_OK;
};

// Called by libharu from inside its own frames: only records, never throws.
void HPDF_STDCALL _ao_erro_hpdf(HPDF_STATUS codigo, HPDF_STATUS detalhe, void* dados) {
    auto* e = static_cast<_ErroHpdf*>(dados);
    if (e->codigo == HPDF_OK) {
        e->codigo = codigo;
        e->detalhe = detalhe;
    }
}

// Glyph widths in 1/1000 em per Windows-1252 byte, for every font. libharu keeps its
// metrics per document; the tables are read once per process from a document of their
// own, so that measuring text never loads a font into the document being drawn.
using _Larguras = std::array<std::array<short, 256>, _NOMES_FONTES.size()>;

const _Larguras& _larguras() {
    static const _Larguras tabelas = [] {
        _ErroHpdf erro;
        HPDF_Doc doc = HPDF_New(_ao_erro_hpdf, &erro);
        if (!doc) throw Erro("erro na biblioteca PDF: não foi possível criar o documento");
        _Larguras t{};
        for (std::size_t f = 0; f < _NOMES_FONTES.size() && erro.codigo == HPDF_OK; ++f) {
            HPDF_Font fonte = HPDF_GetFont(doc, _NOMES_FONTES[f], _CODIFICACAO);
            for (unsigned b = 0; fonte && b < 256 && erro.codigo == HPDF_OK; ++b) {
                const auto byte = static_cast<HPDF_BYTE>(b);
                t[f][b] = static_cast<short>(HPDF_Font_TextWidth(fonte, &byte, 1).width);
            }
            if (!fonte && erro.codigo == HPDF_OK) erro.codigo = HPDF_INVALID_FONT_NAME;
        }
        HPDF_Free(doc);
        if (erro.codigo != HPDF_OK)
            throw Erro("erro na biblioteca PDF (código 0x" + _hex(erro.codigo) + ", detalhe " +
                       std::to_string(erro.detalhe) + ") ao ler as métricas das fontes");
        return t;
    }();
    return tabelas;
}

}  // namespace

struct DocumentoPdf::_Estado {
    HPDF_Doc doc = nullptr;
    _ErroHpdf erro;

    std::array<HPDF_Font, _NOMES_FONTES.size()> fontes{};  // loaded when first drawn with
    const _Larguras& larguras = _larguras();

    // What the current page's graphics state holds, so that each setting is written once.
    // Pages are drawn one after the other: a new page ends the previous one.
    struct Pagina {
        HPDF_Page h = nullptr;
        double altura_mm = 0;
        Cor preenchimento, linha;
        double espessura_pt = 1.0;  // libharu's initial line width
        int fonte = -1;
        double tamanho_pt = 0;
    };
    Pagina atual;  // h is null before the first page
    int paginas = 0;

    // What the caller asked for.
    Cor texto, preenchimento, linha;
    double espessura_mm = ESPESSURA_LINHA_PADRAO_MM;

    ~_Estado() {
        if (doc) HPDF_Free(doc);
    }

    [[noreturn]] void falhar(HPDF_STATUS codigo, HPDF_STATUS det, std::string_view operacao) {
        HPDF_ResetError(doc);
        erro = {};
        std::string msg = "erro na biblioteca PDF (código 0x" + _hex(codigo) + ", detalhe " + std::to_string(det) +
                          ") ao " + std::string(operacao);
        throw Erro(msg);
    }

    // After every libharu call: raise the error the callback recorded, or a failing status.
    void verificar(HPDF_STATUS status, std::string_view operacao) {
        if (erro.codigo != HPDF_OK) falhar(erro.codigo, erro.detalhe, operacao);
        if (status != HPDF_OK) falhar(status, 0, operacao);
    }
    void verificar(std::string_view operacao) { verificar(HPDF_OK, operacao); }

    Pagina& pagina(std::string_view operacao) {
        if (!atual.h) throw Erro("documento PDF sem página ao " + std::string(operacao));
        return atual;
    }

    HPDF_Font fonte(Fonte f) {
        const auto i = static_cast<std::size_t>(f);
        if (!fontes[i]) {
            fontes[i] = HPDF_GetFont(doc, _NOMES_FONTES[i], _CODIFICACAO);
            verificar(fontes[i] ? HPDF_OK : HPDF_INVALID_FONT_NAME,
                      std::string("carregar a fonte ") + _NOMES_FONTES[i]);
        }
        return fontes[i];
    }

    // Width of one Windows-1252 byte in 1/1000 em.
    int largura_glifo(Fonte f, unsigned char b) const { return larguras[static_cast<std::size_t>(f)][b]; }

    // Width in points of Windows-1252 text.
    double largura_pt(std::string_view cp1252, Fonte f, double tamanho_pt) const {
        long total = 0;
        for (char c : cp1252) total += largura_glifo(f, static_cast<unsigned char>(c));
        return static_cast<double>(total) * tamanho_pt / 1000.0;
    }

    // The lines of one paragraph of Windows-1252 text as [begin, end) byte ranges: each
    // breaks at its last blank that fits, blanks at a break fall away, and a word wider
    // than the line is cut. At least one character a line; one empty line for no text.
    std::vector<std::pair<std::size_t, std::size_t>> quebrar_paragrafo(std::string_view cp, double largura_pt, Fonte f,
                                                                       double tamanho_pt) const {
        // In 1/1000 em; the slack lets text exactly as wide as the line fit despite rounding.
        const double limite = largura_pt * 1000.0 / tamanho_pt + 1e-6;
        const std::size_t n = cp.size();
        std::vector<std::pair<std::size_t, std::size_t>> linhas;
        if (n == 0) linhas.emplace_back(0, 0);
        for (std::size_t i = 0; i < n;) {
            double w = 0;
            std::size_t j = i;
            std::size_t espaco = n;  // the last blank after the line's first character
            for (; j < n; ++j) {
                if (cp[j] == ' ' && j > i) espaco = j;
                const int cw = largura_glifo(f, static_cast<unsigned char>(cp[j]));
                if (j > i && w + cw > limite) break;
                w += cw;
            }
            if (j == n) {
                linhas.emplace_back(i, n);
                break;
            }
            if (espaco == n) {
                linhas.emplace_back(i, j);  // a word wider than the line
                i = j;
                continue;
            }
            std::size_t fim = espaco;
            while (fim > i + 1 && cp[fim - 1] == ' ') --fim;
            linhas.emplace_back(i, fim);
            for (i = espaco + 1; i < n && cp[i] == ' ';) ++i;
        }
        return linhas;
    }

    double y_pt(const Pagina& p, double y_mm) const { return _pt(p.altura_mm - y_mm); }

    void aplicar_preenchimento(Pagina& p, const Cor& c) {
        if (_mesma_cor(p.preenchimento, c)) return;
        verificar(HPDF_Page_SetRGBFill(p.h, static_cast<HPDF_REAL>(c.r), static_cast<HPDF_REAL>(c.g),
                                       static_cast<HPDF_REAL>(c.b)),
                  "definir a cor");
        p.preenchimento = c;
    }

    void aplicar_linha(Pagina& p) {
        if (!_mesma_cor(p.linha, linha)) {
            verificar(HPDF_Page_SetRGBStroke(p.h, static_cast<HPDF_REAL>(linha.r), static_cast<HPDF_REAL>(linha.g),
                                             static_cast<HPDF_REAL>(linha.b)),
                      "definir a cor da linha");
            p.linha = linha;
        }
        const double pt = _pt(espessura_mm);
        if (p.espessura_pt != pt) {
            verificar(HPDF_Page_SetLineWidth(p.h, static_cast<HPDF_REAL>(pt)), "definir a espessura da linha");
            p.espessura_pt = pt;
        }
    }

    void aplicar_fonte(Pagina& p, Fonte f, double tamanho_pt) {
        const int i = static_cast<int>(f);
        if (p.fonte == i && p.tamanho_pt == tamanho_pt) return;
        verificar(HPDF_Page_SetFontAndSize(p.h, fonte(f), static_cast<HPDF_REAL>(tamanho_pt)), "definir a fonte");
        p.fonte = i;
        p.tamanho_pt = tamanho_pt;
    }

    // One text object. Plain text is placed with a move from the object's origin (Td), which
    // costs libharu a third less than a text matrix; `a`..`d` is the text matrix's rotation
    // part, identity for plain text.
    void escrever(double x_mm, double y_base_mm, const std::string& cp1252, Fonte f, double tamanho_pt, double a = 1,
                  double b = 0, double c = 0, double d = 1) {
        Pagina& p = pagina("escrever texto");
        if (cp1252.empty()) return;
        aplicar_preenchimento(p, texto);
        aplicar_fonte(p, f, tamanho_pt);
        const auto x = static_cast<HPDF_REAL>(_pt(x_mm));
        const auto y = static_cast<HPDF_REAL>(y_pt(p, y_base_mm));
        verificar(HPDF_Page_BeginText(p.h), "escrever texto");
        if (a == 1 && b == 0 && c == 0 && d == 1) {
            verificar(HPDF_Page_TextOut(p.h, x, y, cp1252.c_str()), "escrever texto");
        } else {
            verificar(HPDF_Page_SetTextMatrix(p.h, static_cast<HPDF_REAL>(a), static_cast<HPDF_REAL>(b),
                                              static_cast<HPDF_REAL>(c), static_cast<HPDF_REAL>(d), x, y),
                      "escrever texto");
            verificar(HPDF_Page_ShowText(p.h, cp1252.c_str()), "escrever texto");
        }
        verificar(HPDF_Page_EndText(p.h), "escrever texto");
    }
};

DocumentoPdf::DocumentoPdf() : _e(std::make_unique<_Estado>()) {
    _e->doc = HPDF_New(_ao_erro_hpdf, &_e->erro);
    if (!_e->doc) throw Erro("erro na biblioteca PDF: não foi possível criar o documento");
    _e->verificar(HPDF_SetCompressionMode(_e->doc, HPDF_COMP_ALL), "criar o documento");
}

DocumentoPdf::~DocumentoPdf() = default;

void DocumentoPdf::definir_titulo(std::string_view titulo) {
    const std::string cp = utf8_para_cp1252(titulo);
    _e->verificar(HPDF_SetInfoAttr(_e->doc, HPDF_INFO_TITLE, cp.c_str()), "definir o título");
}

void DocumentoPdf::nova_pagina(double largura_mm, double altura_mm) {
    HPDF_Page h = HPDF_AddPage(_e->doc);
    _e->verificar(h ? HPDF_OK : HPDF_INVALID_PAGE, "criar página");
    _e->verificar(HPDF_Page_SetWidth(h, static_cast<HPDF_REAL>(_pt(largura_mm))), "definir a largura da página");
    _e->verificar(HPDF_Page_SetHeight(h, static_cast<HPDF_REAL>(_pt(altura_mm))), "definir a altura da página");
    _e->atual = {};
    _e->atual.h = h;
    _e->atual.altura_mm = altura_mm;
    ++_e->paginas;
}

int DocumentoPdf::numero_paginas() const { return _e->paginas; }

double DocumentoPdf::largura_texto(std::string_view texto, Fonte fonte, double tamanho_pt) const {
    if (_ascii_imprimivel(texto)) return _e->largura_pt(texto, fonte, tamanho_pt) / PT_POR_MM;
    return _e->largura_pt(utf8_para_cp1252(texto), fonte, tamanho_pt) / PT_POR_MM;
}

std::vector<std::string> DocumentoPdf::quebrar_linhas(std::string_view texto, double largura_mm, Fonte fonte,
                                                      double tamanho_pt) const {
    std::vector<std::string> linhas;
    for (std::size_t ini = 0;;) {
        const std::size_t nl = texto.find('\n', ini);
        const std::string_view paragrafo = texto.substr(ini, nl == std::string_view::npos ? nl : nl - ini);
        // Other text is broken as the Windows-1252 bytes it is drawn with, and its lines
        // come back from those bytes: folded, as they will be drawn.
        const bool ascii = _ascii_imprimivel(paragrafo);
        const std::string convertido = ascii ? std::string() : utf8_para_cp1252(paragrafo);
        const std::string_view cp = ascii ? paragrafo : std::string_view(convertido);
        for (const auto& [de, ate] : _e->quebrar_paragrafo(cp, largura_mm * PT_POR_MM, fonte, tamanho_pt)) {
            const std::string_view linha = cp.substr(de, ate - de);
            linhas.push_back(ascii ? std::string(linha) : cp1252_para_utf8(linha));
        }
        if (nl == std::string_view::npos) break;
        ini = nl + 1;
    }
    return linhas;
}

void DocumentoPdf::texto(double x_mm, double y_base_mm, std::string_view texto, Fonte fonte, double tamanho_pt) {
    _e->escrever(x_mm, y_base_mm, utf8_para_cp1252(texto), fonte, tamanho_pt);
}

void DocumentoPdf::texto_alinhado(double x_mm, double largura_mm, double y_base_mm, std::string_view texto,
                                  Alinhamento alinhamento, Fonte fonte, double tamanho_pt) {
    const std::string cp = utf8_para_cp1252(texto);
    double x = x_mm;
    if (alinhamento != Alinhamento::Esquerda) {
        const double folga = largura_mm - _e->largura_pt(cp, fonte, tamanho_pt) / PT_POR_MM;
        x += alinhamento == Alinhamento::Centro ? folga / 2 : folga;
    }
    _e->escrever(x, y_base_mm, cp, fonte, tamanho_pt);
}

void DocumentoPdf::texto_rotacionado(double x_mm, double y_base_mm, double graus, std::string_view texto, Fonte fonte,
                                     double tamanho_pt) {
    const double rad = graus * std::numbers::pi / 180.0;
    const double c = std::cos(rad), s = std::sin(rad);
    _e->escrever(x_mm, y_base_mm, utf8_para_cp1252(texto), fonte, tamanho_pt, c, s, -s, c);
}

void DocumentoPdf::cor_texto(Cor cor) { _e->texto = cor; }
void DocumentoPdf::cor_linha(Cor cor) { _e->linha = cor; }
void DocumentoPdf::cor_preenchimento(Cor cor) { _e->preenchimento = cor; }
Cor DocumentoPdf::cor_preenchimento_atual() const { return _e->preenchimento; }
void DocumentoPdf::espessura_linha(double mm) { _e->espessura_mm = mm; }

void DocumentoPdf::linha(double x1_mm, double y1_mm, double x2_mm, double y2_mm) {
    auto& p = _e->pagina("desenhar linha");
    _e->aplicar_linha(p);
    _e->verificar(HPDF_Page_MoveTo(p.h, static_cast<HPDF_REAL>(_pt(x1_mm)), static_cast<HPDF_REAL>(_e->y_pt(p, y1_mm))),
                  "desenhar linha");
    _e->verificar(HPDF_Page_LineTo(p.h, static_cast<HPDF_REAL>(_pt(x2_mm)), static_cast<HPDF_REAL>(_e->y_pt(p, y2_mm))),
                  "desenhar linha");
    _e->verificar(HPDF_Page_Stroke(p.h), "desenhar linha");
}

void DocumentoPdf::linha_tracejada(double x1_mm, double x2_mm, double y_mm, double traco_mm, double espaco_mm) {
    if (traco_mm <= 0 || espaco_mm < 0) throw Erro("tracejado inválido");
    constexpr std::string_view OPERACAO = "desenhar linha tracejada";
    auto& p = _e->pagina(OPERACAO);
    const double comprimento = x2_mm - x1_mm;
    if (comprimento <= _EPSILON_MM) return;
    // Drawn in a millimetre space whose origin is the line's start, so that the many dash
    // ends are short numbers (whole ones for whole-millimetre dashes) in the content.
    _e->verificar(HPDF_Page_GSave(p.h), OPERACAO);
    _e->verificar(HPDF_Page_Concat(p.h, static_cast<HPDF_REAL>(PT_POR_MM), 0, 0, static_cast<HPDF_REAL>(PT_POR_MM),
                                   static_cast<HPDF_REAL>(_pt(x1_mm)), static_cast<HPDF_REAL>(_e->y_pt(p, y_mm))),
                  OPERACAO);
    // Each dash is a bar in the line's colour, as tall as the line is wide: exactly what a
    // stroked segment with butt ends covers, in one content operator instead of two.
    const Cor& cor = _e->linha;
    _e->verificar(HPDF_Page_SetRGBFill(p.h, static_cast<HPDF_REAL>(cor.r), static_cast<HPDF_REAL>(cor.g),
                                       static_cast<HPDF_REAL>(cor.b)),
                  OPERACAO);
    const double espessura = _e->espessura_mm;
    // Separate dashes, the first starting at x1; the last one stops at x2.
    for (int k = 0;; ++k) {
        const double inicio = k * (traco_mm + espaco_mm);
        if (inicio >= comprimento - _EPSILON_MM) break;
        const double fim = std::min(inicio + traco_mm, comprimento);
        _e->verificar(HPDF_Page_Rectangle(p.h, static_cast<HPDF_REAL>(inicio), static_cast<HPDF_REAL>(-espessura / 2),
                                          static_cast<HPDF_REAL>(fim - inicio), static_cast<HPDF_REAL>(espessura)),
                      OPERACAO);
    }
    _e->verificar(HPDF_Page_Fill(p.h), OPERACAO);
    _e->verificar(HPDF_Page_GRestore(p.h), OPERACAO);  // back to the tracked fill colour
}

void DocumentoPdf::retangulo(double x_mm, double y_mm, double largura_mm, double altura_mm) {
    auto& p = _e->pagina("desenhar retângulo");
    _e->aplicar_linha(p);
    _e->verificar(HPDF_Page_Rectangle(p.h, static_cast<HPDF_REAL>(_pt(x_mm)),
                                      static_cast<HPDF_REAL>(_e->y_pt(p, y_mm + altura_mm)),
                                      static_cast<HPDF_REAL>(_pt(largura_mm)), static_cast<HPDF_REAL>(_pt(altura_mm))),
                  "desenhar retângulo");
    _e->verificar(HPDF_Page_Stroke(p.h), "desenhar retângulo");
}

void DocumentoPdf::retangulo_preenchido(double x_mm, double y_mm, double largura_mm, double altura_mm) {
    auto& p = _e->pagina("desenhar retângulo");
    _e->aplicar_preenchimento(p, _e->preenchimento);
    _e->verificar(HPDF_Page_Rectangle(p.h, static_cast<HPDF_REAL>(_pt(x_mm)),
                                      static_cast<HPDF_REAL>(_e->y_pt(p, y_mm + altura_mm)),
                                      static_cast<HPDF_REAL>(_pt(largura_mm)), static_cast<HPDF_REAL>(_pt(altura_mm))),
                  "desenhar retângulo");
    _e->verificar(HPDF_Page_Fill(p.h), "desenhar retângulo");
}

void DocumentoPdf::imagem_png(const std::vector<unsigned char>& png, double x_mm, double y_mm, double largura_mm,
                              double altura_mm) {
    auto& p = _e->pagina("inserir imagem PNG");
    HPDF_Image img = HPDF_LoadPngImageFromMem(_e->doc, png.data(), static_cast<HPDF_UINT>(png.size()));
    _e->verificar(img ? HPDF_OK : HPDF_INVALID_PNG_IMAGE, "ler a imagem PNG");
    _e->verificar(HPDF_Page_DrawImage(p.h, img, static_cast<HPDF_REAL>(_pt(x_mm)),
                                      static_cast<HPDF_REAL>(_e->y_pt(p, y_mm + altura_mm)),
                                      static_cast<HPDF_REAL>(_pt(largura_mm)), static_cast<HPDF_REAL>(_pt(altura_mm))),
                  "inserir imagem PNG");
}

std::string DocumentoPdf::para_bytes() {
    _e->verificar(HPDF_SaveToStream(_e->doc), "gerar o PDF");
    const HPDF_UINT32 tamanho = HPDF_GetStreamSize(_e->doc);
    _e->verificar("gerar o PDF");
    std::string bytes(tamanho, '\0');
    HPDF_UINT32 lidos = tamanho;
    const HPDF_STATUS st = HPDF_ReadFromStream(_e->doc, reinterpret_cast<HPDF_BYTE*>(bytes.data()), &lidos);
    _e->verificar(st == HPDF_STREAM_EOF ? HPDF_OK : st, "gerar o PDF");
    if (lidos != tamanho) throw Erro("erro na biblioteca PDF: o documento gerado está incompleto");
    HPDF_ResetStream(_e->doc);
    return bytes;
}

}  // namespace talvora
