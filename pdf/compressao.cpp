#include "compressao.hpp"

#include <libdeflate.h>

#include <memory>
#include <new>

namespace talvora {

namespace {

// Measured on a receipt's page (6.8 KB of operators, a 9.8 KB QR Code image) and a DANFE
// page (19 KB): level 1 takes about half the instructions of level 6 (0.19 M against 0.37 M,
// 0.21 M against 0.59 M, 0.55 M against 1.15 M) for output 2 to 7 % larger, and the
// files still come out smaller than they used to be; the levels from 10 up cost many times
// more for a few per cent.
constexpr int _NIVEL = 1;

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
    // Into a buffer left uninitialised: growing `saida` by the worst case would clear that
    // many bytes first.
    const std::size_t limite = libdeflate_zlib_compress_bound(c, dados.size());
    const auto buffer = std::make_unique_for_overwrite<char[]>(limite);
    // The bound always fits: compression cannot fail here.
    const std::size_t n = libdeflate_zlib_compress(c, dados.data(), dados.size(), buffer.get(), limite);
    saida.append(buffer.get(), n);
}

}  // namespace talvora
