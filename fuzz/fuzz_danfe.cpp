// The DANFE renderer on NF-e documents whose fields come from the fuzzer (see
// notas_fuzz.hpp), or on a whole document when the input starts with '<'. Errors the
// renderer raises are outcomes; any PDF it returns must hold together (estrutura_pdf.hpp).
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
        const std::string pdf = talvora::Danfe(xml).renderizar();
        const std::string falha = talvora::fuzz::falha_de_estrutura(pdf);
        if (!falha.empty()) std::fprintf(stderr, "%s\n", falha.c_str());
        talvora::fuzz::exigir(falha.empty(), "o DANFE é um PDF inteiro");
    } catch (const std::exception&) {
        // talvora::Erro: the row reads "Erro ao gerar PDF: ..."
    }
    return 0;
}
