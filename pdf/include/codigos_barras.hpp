#pragma once
// QR Code and Code 128 through zint, and their drawing on a DocumentoPdf.
#include <string>
#include <string_view>
#include <vector>

#include "pdf_doc.hpp"

namespace talvora {

// The QR Code of `texto` (error correction level M, one fixed mask pattern) as a square
// two-colour image, four pixels per module, its side a whole number of bytes, the quiet
// zone included. Throws Erro when the text does not fit in a QR Code.
Imagem1Bit qrcode_imagem(std::string_view texto);

// Code 128 of `dados` (zint picks the code sets) drawn as vector bars filling
// [x, x + largura] x [y, y + altura], with `zona_silencio_modulos` blank modules on each
// side inside that width. Throws Erro when zint rejects the data.
void desenhar_code128(DocumentoPdf& pdf, std::string_view dados, double x_mm, double y_mm, double largura_mm,
                      double altura_mm, int zona_silencio_modulos = 10);

}  // namespace talvora
