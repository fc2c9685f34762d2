#include "renderizacao.hpp"

#include <variant>

#include "danfce.hpp"
#include "danfe.hpp"

namespace talvora {

namespace {

// The receipt draws from the tree itself.
struct _Recibo {
    Elemento raiz;
};

}  // namespace

struct DadosDocumento::_Dados {
    std::variant<DadosDanfe, _Recibo> dados;
};

bool DadosDocumento::usa_arvore() const { return std::holds_alternative<_Recibo>(_dados->dados); }

DadosDocumento ler_documento(const DocumentoFiscal& doc) {
    DadosDocumento d;
    if (doc.modelo == "55")
        d._dados = std::make_shared<const DadosDocumento::_Dados>(DadosDocumento::_Dados{ler_danfe(doc)});
    else
        d._dados = std::make_shared<const DadosDocumento::_Dados>(DadosDocumento::_Dados{_Recibo{doc.root.raiz()}});
    return d;
}

std::string renderizar_dados(const DadosDocumento& d) {
    struct Renderizar {
        std::string operator()(const DadosDanfe& danfe) const { return renderizar_danfe(danfe); }
        std::string operator()(const _Recibo& recibo) const { return renderizar_danfce(recibo.raiz); }
    };
    std::string pdf = std::visit(Renderizar{}, d._dados->dados);
    if (pdf.empty()) throw Erro("o gerador não produziu nenhum conteúdo");
    return pdf;
}

std::string renderizar_documento(DocumentoFiscal& doc) {
    const DadosDocumento dados = ler_documento(doc);
    if (!dados.usa_arvore()) doc.root = ArvoreXml();
    return renderizar_dados(dados);
}

}  // namespace talvora
