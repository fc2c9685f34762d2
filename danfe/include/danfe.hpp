#pragma once
// The DANFE of an NF-e (model 55). The renderer's whole interface: created from the
// document's complete XML text, it renders to bytes or writes one PDF to a path.
// Failures are talvora::Erro with a Portuguese message.
#include <memory>
#include <string>
#include <string_view>

namespace talvora {

class Danfe {
public:
    // Parses the text (UTF-8). Throws Erro when it is not a usable NF-e.
    explicit Danfe(std::string_view xml);
    ~Danfe();
    Danfe(Danfe&&) noexcept;
    Danfe& operator=(Danfe&&) noexcept;

    // The PDF as bytes; the document is laid out and drawn entirely in memory.
    std::string renderizar() const;
    // renderizar(), then the bytes written to `caminho`.
    void salvar(const std::string& caminho) const;

private:
    struct _Dados;
    std::unique_ptr<_Dados> _dados;
};

}  // namespace talvora
