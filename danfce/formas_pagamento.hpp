#pragma once
// The payment means (tPag) of the NF-e standard and the labels the receipt prints for them.
#include <array>
#include <string_view>

namespace talvora {

struct FormaPagamento {
    std::string_view codigo;
    std::string_view rotulo;
};
// The payment means (tPag) of the NF-e standard's current table.
inline constexpr std::array<FormaPagamento, 23> FORMAS_PAGAMENTO = {{
    {"01", "Dinheiro"},
    {"02", "Cheque"},
    {"03", "Cartão de Crédito"},
    {"04", "Cartão de Débito"},
    {"05", "Cartão da Loja (Private Label), Crediário Digital, Outros Crediários"},
    {"10", "Vale Alimentação"},
    {"11", "Vale Refeição"},
    {"12", "Vale Presente"},
    {"13", "Vale Combustível"},
    {"14", "Duplicata Mercantil"},
    {"15", "Boleto Bancário"},
    {"16", "Depósito Bancário"},
    {"17", "Pagamento Instantâneo (PIX) – Dinâmico"},
    {"18", "Transferência bancária, Carteira Digital"},
    {"19", "Programa de fidelidade, Cashback, Crédito Virtual"},
    {"20", "Pagamento Instantâneo (PIX) – Estático"},
    {"21", "Crédito em Loja"},
    {"22", "Pagamento Eletrônico não Informado - falha de hardware do sistema emissor"},
    {"23", "Pagamento Instantâneo (PIX) – Automático"},
    {"24", "TEF \"Book Transfer\""},
    {"90", "Sem pagamento"},
    {"91", "Pagamento Posterior"},
    {"99", "Outros"},
}};

// The label of a tPag code exactly as given; "Outros" for any code not in the table.
std::string_view rotulo_pagamento(std::string_view codigo);

}  // namespace talvora
