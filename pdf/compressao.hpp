#pragma once
// Compression of the PDF's streams (FlateDecode) with libdeflate.
#include <string>
#include <string_view>

namespace talvora {

// Appends the zlib stream of `dados` to `saida`. Each thread keeps one compressor for its
// whole life, allocated on its first call, so a batch pays for it once per thread instead of
// once per stream. Throws std::bad_alloc when the compressor cannot be allocated.
void anexar_comprimido(std::string& saida, std::string_view dados);

}  // namespace talvora
