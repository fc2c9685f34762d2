#include "danfe.hpp"

#include "arquivos.hpp"
#include "diagramacao.hpp"
#include "erro.hpp"
#include "nota.hpp"
#include "pdf_doc.hpp"
#include "xml_utils.hpp"

namespace talvora {

struct Danfe::_Dados {
    danfe::Nota nota;
};

// Everything the DANFE prints is copied out now; the tree is not kept.
Danfe::Danfe(const Elemento& raiz) : _dados(std::make_unique<_Dados>(_Dados{danfe::ler_nota(raiz)})) {}

namespace {

ArvoreXml _analisar(std::string_view xml) {
    try {
        return analisar_xml(xml);
    } catch (const ErroAnaliseXml& e) {
        throw Erro(std::string("XML mal formado: ") + e.what());
    }
}

}  // namespace

Danfe::Danfe(std::string_view xml) : Danfe(_analisar(xml).raiz()) {}

Danfe::~Danfe() = default;
Danfe::Danfe(Danfe&&) noexcept = default;
Danfe& Danfe::operator=(Danfe&&) noexcept = default;

std::string Danfe::renderizar() const {
    const danfe::Nota& nota = _dados->nota;
    DocumentoPdf pdf;
    pdf.definir_titulo("DANFE - NF-e " + nota.numero + " série " + nota.serie);
    const danfe::Medidor medidor;
    danfe::Diagramacao d = danfe::montar_blocos(nota, medidor);
    danfe::paginar(d, medidor);
    danfe::desenhar(d, nota, pdf);
    return pdf.para_bytes();
}

void Danfe::salvar(const std::string& caminho) const { gravar_arquivo(caminho, renderizar()); }

}  // namespace talvora
