#include "motor.hpp"

#include "postproc.hpp"

namespace talvora {

Motor motor_padrao() {
    return Motor{
        .processar_lote =
            [](const std::vector<std::string>& caminhos, const std::string& pasta,
               std::function<void(const ResultadoItem&)> on_progress) {
                return talvora::processar_lote(caminhos, pasta, std::move(on_progress));
            },
        .unir_pdfs = &talvora::unir_pdfs,
        .imprimir_varios = &talvora::imprimir_varios,
        .verificar_atualizacao = &talvora::verificar_atualizacao,
    };
}

}  // namespace talvora
