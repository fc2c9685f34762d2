// A field that is not written as the NF-e standard writes it fails the document in both
// renderers, the receipt and the DANFE, with the same message naming the field and the value,
// as a document fault (XmlInvalido): nothing prints it as 0,00 or as written.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "danfce.hpp"
#include "danfe.hpp"
#include "support/fixtures.hpp"
#include "xml_utils.hpp"

namespace talvora {
namespace {

using teste::NotaFixture;

// The message of the XmlInvalido that `chamada` throws.
std::string mensagem_do_documento(const std::function<void()>& chamada) {
    try {
        chamada();
    } catch (const XmlInvalido& e) {
        return e.what();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "outra exceção: " << e.what();
        return {};
    }
    ADD_FAILURE() << "nenhuma exceção";
    return {};
}

TEST(CamposInvalidos, MesmaFalhaNosDoisDocumentos) {
    struct Caso {
        std::function<void(NotaFixture&)> ajustar;
        std::string mensagem;
    } casos[] = {
        {[](NotaFixture& n) { n.v_nf = "1,50"; }, "valor inválido em vNF: '1,50'"},
        {[](NotaFixture& n) { n.v_desc = "abc"; }, "valor inválido em vDesc: 'abc'"},
        {[](NotaFixture& n) { n.itens[0].valor_total = "1e1"; }, "valor inválido em vProd: '1e1'"},
        {[](NotaFixture& n) { n.itens[0].quantidade = "1,0000"; }, "valor inválido em qCom: '1,0000'"},
        {[](NotaFixture& n) { n.dh_emi = "05/03/2024 14:07"; }, "data/hora inválida em dhEmi: '05/03/2024 14:07'"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem);
        NotaFixture nfce;
        c.ajustar(nfce);
        const DocumentoFiscal recibo = carregar_documento_de_bytes("nfce.xml", teste::gerar_xml(nfce));
        ASSERT_EQ(recibo.modelo, "65");
        EXPECT_EQ(mensagem_do_documento([&] { ler_danfce(recibo); }), c.mensagem);

        NotaFixture nfe = teste::nfe_com_itens(2);
        c.ajustar(nfe);
        const DocumentoFiscal nota = carregar_documento_de_bytes("nfe.xml", teste::gerar_xml(nfe));
        ASSERT_EQ(nota.modelo, "55");
        EXPECT_EQ(mensagem_do_documento([&] { ler_danfe(nota); }), c.mensagem);
    }
}

}  // namespace
}  // namespace talvora
