#include "compressao.hpp"

#include <libdeflate.h>

#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace talvora {

namespace {

// Measured on a receipt's page (6.8 KB of operators, a 9.8 KB QR Code image) and a DANFE
// page (19 KB): level 1 takes about half the instructions of level 6 (0.19 M against 0.37 M,
// 0.21 M against 0.59 M, 0.55 M against 1.15 M) for output 2 to 7 % larger, and the
// files still come out smaller than they used to be; the levels from 10 up cost many times
// more for a few per cent.
constexpr int _NIVEL = 1;

// Compressors kept for reuse: allocating one costs more than compressing a page. A shared
// reserve rather than a thread_local object, whose destructor at a thread's exit crashes
// with mingw-w64's static runtime; the lock is taken twice a page, never contended for long.
class _Reserva {
public:
    ~_Reserva() {
        for (libdeflate_compressor* c : _livres) libdeflate_free_compressor(c);
    }
    libdeflate_compressor* tomar() {
        {
            const std::lock_guard trava(_trava);
            if (!_livres.empty()) {
                libdeflate_compressor* c = _livres.back();
                _livres.pop_back();
                return c;
            }
        }
        libdeflate_compressor* c = libdeflate_alloc_compressor(_NIVEL);
        if (!c) throw std::bad_alloc();
        return c;
    }
    void devolver(libdeflate_compressor* c) noexcept {
        try {
            const std::lock_guard trava(_trava);
            _livres.push_back(c);
        } catch (...) {
            libdeflate_free_compressor(c);
        }
    }

private:
    std::mutex _trava;
    std::vector<libdeflate_compressor*> _livres;
};

_Reserva _reserva;

// One compressor from the reserve for as long as it lives.
class _Emprestimo {
public:
    _Emprestimo() : _c(_reserva.tomar()) {}
    ~_Emprestimo() { _reserva.devolver(_c); }
    _Emprestimo(const _Emprestimo&) = delete;
    _Emprestimo& operator=(const _Emprestimo&) = delete;
    libdeflate_compressor* get() const { return _c; }

private:
    libdeflate_compressor* _c;
};

}  // namespace

void anexar_comprimido(std::string& saida, std::string_view dados) {
    const _Emprestimo compressor;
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
