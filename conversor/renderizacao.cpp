#include "renderizacao.hpp"

#include <variant>

#include "daevento.hpp"
#include "danfce.hpp"
#include "danfe.hpp"

namespace talvora {

struct DadosDocumento::_Dados {
    std::variant<DadosDanfe, DadosDanfce, DadosDaevento> dados;
};

DadosDocumento ler_documento(const DocumentoFiscal& doc) {
    DadosDocumento d;
    if (doc.modelo == "55")
        d._dados = std::make_shared<const DadosDocumento::_Dados>(DadosDocumento::_Dados{ler_danfe(doc)});
    else
        d._dados = std::make_shared<const DadosDocumento::_Dados>(DadosDocumento::_Dados{ler_danfce(doc)});
    return d;
}

DadosDocumento ler_documento(const EventoFiscal& evento) {
    DadosDocumento d;
    d._dados = std::make_shared<const DadosDocumento::_Dados>(DadosDocumento::_Dados{ler_daevento(evento)});
    return d;
}

std::string renderizar_dados(const DadosDocumento& d) {
    struct Renderizar {
        std::string operator()(const DadosDanfe& danfe) const { return renderizar_danfe(danfe); }
        std::string operator()(const DadosDanfce& recibo) const { return renderizar_danfce(recibo); }
        std::string operator()(const DadosDaevento& evento) const { return renderizar_daevento(evento); }
    };
    std::string pdf = std::visit(Renderizar{}, d._dados->dados);
    if (pdf.empty()) throw Erro("o gerador não produziu nenhum conteúdo");
    return pdf;
}

std::string_view nome_documento(const DadosDocumento& d) {
    struct Nome {
        std::string_view operator()(const DadosDanfe&) const { return "DANFE"; }
        std::string_view operator()(const DadosDanfce&) const { return "DANFCE"; }
        std::string_view operator()(const DadosDaevento&) const { return "Evento"; }
    };
    return std::visit(Nome{}, d._dados->dados);
}

std::string_view aviso_documento(const DadosDocumento& d) {
    const auto* recibo = std::get_if<DadosDanfce>(&d._dados->dados);
    return recibo && recibo->qr_code.empty() ? "sem QR Code" : "";
}

DocumentoGerado renderizar_documento(DocumentoFiscal& doc) {
    const DadosDocumento dados = ler_documento(doc);
    doc.root = ArvoreXml();
    return DocumentoGerado{nome_documento(dados), renderizar_dados(dados), aviso_documento(dados)};
}

DocumentoGerado renderizar_documento(const EventoFiscal& evento) {
    const DadosDocumento dados = ler_documento(evento);
    return DocumentoGerado{nome_documento(dados), renderizar_dados(dados), {}};
}

}  // namespace talvora
