#include "compressao.hpp"

#include <libdeflate.h>

#include <new>

namespace talvora {

namespace {

// libdeflate's level 6 on the pages of receipts and DANFEs: within 1 % of the smallest
// output any level gives, at a fraction of the time of the levels above it.
constexpr int _NIVEL = 6;

class _Compressor {
public:
    _Compressor() : _c(libdeflate_alloc_compressor(_NIVEL)) {}
    ~_Compressor() { libdeflate_free_compressor(_c); }
    _Compressor(const _Compressor&) = delete;
    _Compressor& operator=(const _Compressor&) = delete;

    libdeflate_compressor* get() {
        if (!_c) throw std::bad_alloc();
        return _c;
    }

private:
    libdeflate_compressor* _c;
};

}  // namespace

void anexar_comprimido(std::string& saida, std::string_view dados) {
    thread_local _Compressor compressor;
    libdeflate_compressor* c = compressor.get();
    const std::size_t antes = saida.size();
    saida.resize(antes + libdeflate_zlib_compress_bound(c, dados.size()));
    // The bound always fits: compression cannot fail here.
    const std::size_t n =
        libdeflate_zlib_compress(c, dados.data(), dados.size(), saida.data() + antes, saida.size() - antes);
    saida.resize(antes + n);
}

}  // namespace talvora
