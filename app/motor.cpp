#include "motor.hpp"

#include "postproc.hpp"

namespace talvora {

Motor motor_padrao() {
    return Motor{
        .processar_lote = &talvora::processar_lote,
        .unir_pdfs = &talvora::unir_pdfs,
        .imprimir_varios = &talvora::imprimir_varios,
        .verificar_atualizacao = &talvora::verificar_atualizacao,
    };
}

}  // namespace talvora
