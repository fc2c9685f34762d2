#pragma once
// Compression of the PDF's streams (FlateDecode) with libdeflate.
#include <string>
#include <string_view>

namespace talvora {

// Appends the zlib stream of `dados` to `saida`. Safe to call from any thread: each call
// borrows a compressor from one reserve the whole program shares and gives it back, so a
// batch allocates about as many as streams are compressed at once, not one a stream.
// Throws std::bad_alloc when a compressor or the output cannot be allocated.
void anexar_comprimido(std::string& saida, std::string_view dados);

}  // namespace talvora
