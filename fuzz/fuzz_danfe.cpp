// The DANFE renderer on NF-e documents whose fields come from the fuzzer (see
// notas_fuzz.hpp), or on a whole document when the input starts with '<', loaded as the
// converter loads a file's bytes. Errors the loader and the renderer raise are outcomes;
// any PDF the renderer returns must hold together (estrutura_pdf.hpp).
#include <cstdio>
#include <string>

#include "campos_fuzz.hpp"
#include "danfe.hpp"
#include "estrutura_pdf.hpp"
#include "exigir.hpp"
#include "notas_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view entrada = talvora::fuzz::como_texto(dados, tamanho);
    try {
        const std::string xml = talvora::fuzz::documento_inteiro(entrada)
                                    ? std::string(entrada)
                                    : talvora::fuzz::xml_dos_campos(talvora::teste::nfe_com_itens(1), entrada);
        const talvora::DocumentoFiscal doc = talvora::carregar_documento_de_bytes("fuzz.xml", xml);
        const std::string pdf = talvora::renderizar_danfe(talvora::ler_danfe(doc));
        const std::string falha = talvora::fuzz::falha_de_estrutura(pdf);
        if (!falha.empty()) std::fprintf(stderr, "%s\n", falha.c_str());
        talvora::fuzz::exigir(falha.empty(), "o DANFE é um PDF inteiro");
    } catch (const std::exception&) {
        // talvora::Erro, XmlInvalido among them: the row gives its message
    }
    return 0;
}
