#pragma once
// The DANFE of an NF-e (model 55). The renderer's whole interface: created from the
// document's parsed tree (or its complete XML text), it renders to bytes or writes one PDF
// to a path. Failures of the document and of drawing are talvora::Erro with a Portuguese
// message; writing the file fails with std::system_error naming the path; memory runs out
// as std::bad_alloc.
#include <memory>
#include <string>
#include <string_view>

#include "xml_utils.hpp"

namespace talvora {

class Danfe {
public:
    // Reads everything the DANFE prints out of the tree below `raiz` (the first infNFe, its
    // protocol and events); the tree is not kept and may be freed afterwards. Throws Erro
    // when it is not a usable NF-e.
    explicit Danfe(const Elemento& raiz);
    // Parses the text (UTF-8) first. Throws Erro when it is malformed or not a usable NF-e.
    explicit Danfe(std::string_view xml);
    ~Danfe();
    Danfe(Danfe&&) noexcept;
    Danfe& operator=(Danfe&&) noexcept;

    // The PDF as bytes; the document is laid out and drawn entirely in memory.
    std::string renderizar() const;
    // renderizar(), then the bytes written to `caminho`, replacing any file there. Throws
    // std::system_error naming the path when it cannot be written; no partial file stays.
    void salvar(const std::string& caminho) const;

private:
    struct _Dados;
    std::unique_ptr<_Dados> _dados;
};

}  // namespace talvora
