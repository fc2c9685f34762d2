#include "codigos_barras.hpp"

#include <png.h>
#include <zint.h>

#include <climits>
#include <csetjmp>
#include <cstring>
#include <memory>

namespace talvora {

namespace {

constexpr int _QR_NIVEL_M = 2;        // zint's option_1 for error correction level M
constexpr int _QR_ZONA_SILENCIO = 4;  // modules on each side, as the QR Code standard asks
// Whole pixels per module keep every module edge sharp in the image itself; 4 gives about
// 120 dpi at 45 mm, so a printer or viewer scales it less than 2x.
constexpr int _QR_PIXELS_POR_MODULO = 4;

struct _ApagarSimbolo {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using _Simbolo = std::unique_ptr<zint_symbol, _ApagarSimbolo>;

// Encodes the bytes of `dados` exactly as given (no character set conversion).
_Simbolo _codificar(int simbologia, std::string_view dados, int opcao_1, const char* nome) {
    _Simbolo s(ZBarcode_Create());
    if (!s) throw Erro(std::string("não foi possível gerar o ") + nome + ": memória insuficiente");
    s->symbology = simbologia;
    s->input_mode = DATA_MODE;
    if (opcao_1) s->option_1 = opcao_1;
    if (dados.size() > static_cast<std::size_t>(INT_MAX))
        throw Erro(std::string("não foi possível gerar o ") + nome + ": dados longos demais");
    const int rc =
        ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(dados.data()), static_cast<int>(dados.size()));
    if (rc >= ZINT_ERROR) throw Erro(std::string("não foi possível gerar o ") + nome + " (" + s->errtxt + ")");
    return s;
}

bool _modulo(const zint_symbol& s, int linha, int coluna) {
    return (s.encoded_data[linha][coluna >> 3] >> (coluna & 7)) & 1;
}

// Where libpng writes and what it reports; plain C data, reachable from its callbacks.
struct _SaidaPng {
    std::vector<unsigned char>* bytes;
    bool sem_memoria;
    char mensagem[200];
};

void _png_gravar(png_structp png, png_bytep dados, png_size_t n) {
    auto* saida = static_cast<_SaidaPng*>(png_get_io_ptr(png));
    try {
        saida->bytes->insert(saida->bytes->end(), dados, dados + n);
    } catch (...) {
        saida->sem_memoria = true;
    }
    if (saida->sem_memoria) png_error(png, "memória insuficiente");
}

void _png_descarregar(png_structp) {}

void _png_erro(png_structp png, png_const_charp msg) {
    auto* saida = static_cast<_SaidaPng*>(png_get_error_ptr(png));
    std::strncpy(saida->mensagem, msg ? msg : "", sizeof saida->mensagem - 1);
    saida->mensagem[sizeof saida->mensagem - 1] = '\0';
    png_longjmp(png, 1);
}

void _png_aviso(png_structp, png_const_charp) {}

// A 1-bit grayscale PNG of `linhas` (altura rows of bytes_linha bytes, MSB first, 1 =
// white). libpng's error path is setjmp/longjmp, so it stays inside this C-style function:
// every object here is created before setjmp and nothing that needs destroying lives in
// the frames libpng may jump over. Returns false with saida->mensagem set on failure.
bool _escrever_png_cinza1(const std::vector<unsigned char>& linhas, png_uint_32 largura, png_uint_32 altura,
                          std::size_t bytes_linha, _SaidaPng* saida) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, saida, _png_erro, _png_aviso);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, saida, _png_gravar, _png_descarregar);
    png_set_IHDR(png, info, largura, altura, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Stored, not compressed: libharu inflates the image at once and deflates it again
    // into the PDF, so compressing here only costs time.
    png_set_compression_level(png, 0);
    png_write_info(png, info);
    for (png_uint_32 y = 0; y < altura; ++y) png_write_row(png, const_cast<png_bytep>(linhas.data() + y * bytes_linha));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::vector<unsigned char> qrcode_png(std::string_view texto) {
    const _Simbolo s = _codificar(BARCODE_QRCODE, texto, _QR_NIVEL_M, "QR Code");
    const int escala = _QR_PIXELS_POR_MODULO;
    // libharu 2.3 copies a 1-bit row that does not end on a byte boundary with its last
    // bits uninitialised, so the PDF bytes would vary from run to run: the side is rounded
    // up to whole bytes and the spare pixels widen the quiet zone.
    const int lado = ((s->width + 2 * _QR_ZONA_SILENCIO) * escala + 7) / 8 * 8;
    const int margem = _QR_ZONA_SILENCIO * escala + (lado - (s->width + 2 * _QR_ZONA_SILENCIO) * escala) / 2;
    const std::size_t bytes_linha = static_cast<std::size_t>(lado) / 8;

    // One pixel row per module row, repeated `escala` times; 0 bits are black.
    std::vector<unsigned char> linhas(bytes_linha * static_cast<std::size_t>(lado), 0xFF);
    for (int l = 0; l < s->rows; ++l) {
        unsigned char* primeira = &linhas[static_cast<std::size_t>(margem + l * escala) * bytes_linha];
        for (int c = 0; c < s->width; ++c) {
            if (!_modulo(*s, l, c)) continue;
            for (int x = margem + c * escala, fim = x + escala; x < fim; ++x)
                primeira[x >> 3] &= static_cast<unsigned char>(~(0x80u >> (x & 7)));
        }
        for (int dy = 1; dy < escala; ++dy) std::memcpy(primeira + dy * bytes_linha, primeira, bytes_linha);
    }

    std::vector<unsigned char> png;
    _SaidaPng saida{&png, false, {}};
    if (!_escrever_png_cinza1(linhas, static_cast<png_uint_32>(lado), static_cast<png_uint_32>(lado), bytes_linha,
                              &saida))
        throw Erro(std::string("não foi possível gerar a imagem do QR Code (") +
                   (saida.mensagem[0] ? saida.mensagem : "erro na biblioteca PNG") + ")");
    return png;
}

void desenhar_code128(DocumentoPdf& pdf, std::string_view dados, double x_mm, double y_mm, double largura_mm,
                      double altura_mm, int zona_silencio_modulos) {
    const _Simbolo s = _codificar(BARCODE_CODE128, dados, 0, "código de barras");
    const double modulo = largura_mm / (s->width + 2 * zona_silencio_modulos);
    const double inicio = x_mm + zona_silencio_modulos * modulo;

    const Cor anterior = pdf.cor_preenchimento_atual();
    pdf.cor_preenchimento(Cor{});
    for (int c = 0; c < s->width;) {
        if (!_modulo(*s, 0, c)) {
            ++c;
            continue;
        }
        int fim = c;
        while (fim < s->width && _modulo(*s, 0, fim)) ++fim;
        pdf.retangulo_preenchido(inicio + c * modulo, y_mm, (fim - c) * modulo, altura_mm);
        c = fim;
    }
    pdf.cor_preenchimento(anterior);
}

}  // namespace talvora
