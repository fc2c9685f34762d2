#pragma once
// Formatters for the fields the DANFCE receipt prints, and the thousands grouping both
// renderers use. Pure functions, locale-free: the window runs under a pt_BR locale and
// nothing here may depend on it.
//
// Amounts and quantities here go through a double (ler_numero, then formatar_decimal), which
// rounds the binary value: "0.125" with 2 decimals gives "0,12". The DANFE formats its
// numbers elsewhere (danfe/decimal_texto.hpp), from the decimal text digit by digit with
// rounding half away from zero ("0,13"), so the same amount can differ in its last decimal
// between the two documents.
#include <optional>
#include <string>
#include <string_view>

#include "erro.hpp"

namespace talvora {

// CPF (11 code points) or CNPJ (14) with punctuation; any other length trimmed only.
std::string fmt_cpf_cnpj(std::string_view valor);
// CEP of 8 code points as 12345-678; anything else trimmed only.
std::string fmt_cep(std::string_view valor);

// Amount with 2 decimals and Brazilian separators (1.234,50). Text that is not a
// decimal number (see ler_numero) counts as 0, as does an absent value.
std::string fmt_money(std::string_view valor);
std::string fmt_money(double valor);
std::string fmt_money(std::nullopt_t);
// Quantity with 4 decimals, same rules.
std::string fmt_qtd(std::string_view valor);
std::string fmt_qtd(double valor);
std::string fmt_qtd(std::nullopt_t);

// Unit price with the decimals its value has, at least 2 and at most 10 (the most the
// NF-e schema allows): 1.2345 gives 1,2345, 5.0000000000 gives 5,00, 0.125 gives 0,125.
// The decimals are those of the shortest text that reads back as the same double, so a
// price is never printed with digits its file does not have. Same reading rules as
// fmt_money: text that is not a decimal number counts as 0.
std::string fmt_unitario(std::string_view valor);

// ISO date-time to "dd/mm/aaaa hh:mm:ss" as written (no time-zone conversion).
// Text without "T" comes back trimmed. Throws Erro naming the value when the date part
// does not split into exactly three pieces at "-".
std::string fmt_data(std::string_view dh_iso);
// fmt_data without the time.
std::string fmt_data_only(std::string_view dh_iso);
// The text in groups of 4 code points separated by one space.
std::string fmt_chave(std::string_view chave);

// Reads a decimal floating-point literal: Unicode white space around it, optional sign,
// digits with one optional point, optional exponent, single underscores between digits,
// inf/infinity/nan in any case. Nothing when the text is not such a literal. Overflow
// gives ±inf and underflow ±0, as a correctly rounded reader does.
std::optional<double> ler_numero(std::string_view texto);

// Fixed notation with `casas` decimals, thousands grouped, Brazilian separators.
std::string formatar_decimal(double valor, int casas);

// `digitos` with `separador` between groups of three counted from the right:
// ("1234567", '.') gives "1.234.567". Any text is grouped byte by byte as it is.
std::string agrupar_milhares(std::string_view digitos, char separador);

}  // namespace talvora
