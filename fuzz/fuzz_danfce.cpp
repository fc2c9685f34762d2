// The DANFCE renderer on NFC-e documents whose fields come from the fuzzer (see
// notas_fuzz.hpp), or on a whole document when the input starts with '<'. Errors the
// renderer raises are outcomes; any PDF it returns must hold together (estrutura_pdf.hpp).
#include <cstdio>
#include <string>

#include "campos_fuzz.hpp"
#include "danfce.hpp"
#include "estrutura_pdf.hpp"
#include "exigir.hpp"
#include "notas_fuzz.hpp"
#include "xml_utils.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view entrada = talvora::fuzz::como_texto(dados, tamanho);
    try {
        const std::string xml = talvora::fuzz::documento_inteiro(entrada) ? std::string(entrada)
                                                                          : talvora::fuzz::xml_dos_campos({}, entrada);
        talvora::DocumentoFiscal doc;
        doc.root = talvora::analisar_xml(xml);
        // The converter hands over only documents the loader accepted, which have an infNFe.
        if (!doc.root.raiz().buscar("infNFe")) return 0;
        doc.situacao = talvora::classificar_nota(doc.root.raiz());
        const std::string pdf = talvora::renderizar_danfce(talvora::ler_danfce(doc));
        const std::string falha = talvora::fuzz::falha_de_estrutura(pdf);
        if (!falha.empty()) std::fprintf(stderr, "%s\n", falha.c_str());
        talvora::fuzz::exigir(falha.empty(), "o DANFCE é um PDF inteiro");
    } catch (const std::exception&) {
        // XmlInvalido for a field at fault, talvora::Erro from drawing: the row reads the message
    }
    return 0;
}
