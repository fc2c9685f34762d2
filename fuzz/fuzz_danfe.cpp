// The DANFE renderer on NF-e documents whose fields come from the fuzzer (see
// notas_fuzz.hpp), or on a whole document when the input starts with '<'. Errors the
// renderer raises are outcomes; any PDF it returns must at least look like one.
#include <string>

#include "campos_fuzz.hpp"
#include "danfe.hpp"
#include "exigir.hpp"
#include "notas_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view entrada = talvora::fuzz::como_texto(dados, tamanho);
    try {
        const std::string xml = talvora::fuzz::documento_inteiro(entrada)
                                    ? std::string(entrada)
                                    : talvora::fuzz::xml_dos_campos(talvora::teste::nfe_com_itens(1), entrada);
        const std::string pdf = talvora::Danfe(xml).renderizar();
        talvora::fuzz::exigir(pdf.starts_with("%PDF-"), "o DANFE é um PDF");
    } catch (const std::exception&) {
        // talvora::Erro: the row reads "Erro ao gerar PDF: ..."
    }
    return 0;
}
