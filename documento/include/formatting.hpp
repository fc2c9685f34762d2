#pragma once
// The formatters of both renderers: the fields of an NF-e as Brazilian fiscal documents print
// them. Pure functions, locale-free: the window runs under a pt_BR locale and nothing here
// may depend on it.
//
// Numbers stay the decimal text the XML writes until they are printed, and are formatted
// from its digits: no binary floating point ever touches an amount, so nothing is lost to
// 17-digit limits or binary fractions.
//
// Rounding, the one rule of both documents: a number with more decimals than a formatter
// prints is rounded to the nearest at the last decimal printed, and an exact tie goes to the
// even digit (the Brazilian standard ABNT NBR 5891): 0.125 gives 0,12, 0.135 gives 0,14,
// 2.675 gives 2,68. A result of zero carries no sign. Files that follow the NF-e schema never
// need it (amounts have 2 decimals, quantities 4, unit prices at most 10).
//
// A renderer checks its numbers and dates when it reads its record (exigir_decimal,
// exigir_data), so a malformed value fails the document naming its field; the formatters
// themselves throw XmlInvalido, without the field, for text that was never checked.
#include <cstdint>
#include <string>
#include <string_view>

#include "xml_utils.hpp"

namespace talvora {

// ---- numbers ---------------------------------------------------------------------------

// A decimal literal as the NF-e schema writes numbers: Unicode white space around it, an
// optional sign, digits with at most one point, at least one digit ("12", "-3.5", ".5",
// "7."). No exponent, comma, grouping, underscore, infinity or not-a-number.
bool decimal_valido(std::string_view texto);

// `texto` trimmed when it is empty or a decimal literal. Throws XmlInvalido
// "valor inválido em <campo>: '<texto>'" otherwise.
std::string exigir_decimal(std::string_view campo, std::string_view texto);

// True when the decimal literal `texto` is greater than zero; false for empty text.
// Throws XmlInvalido when it is not a decimal literal.
bool decimal_positivo(std::string_view texto);

// The exact sum of two decimal literals, as a decimal literal ("1.5" and "2.25" give
// "3.75"); empty text counts as 0. Throws XmlInvalido when either is not a decimal literal.
std::string somar_decimais(std::string_view a, std::string_view b);

// The decimal literal `texto` with Brazilian separators ("1.234.567,89") and between
// `casas_min` and `casas_max` decimals: more are rounded by the rule above, fewer padded with
// zeros; with `aparar_zeros`, trailing zeros past `casas_min` are dropped. Empty or blank
// text gives "". Throws XmlInvalido "valor inválido: '<texto>'" for any other text.
// Precondition: 0 <= casas_min <= casas_max.
std::string fmt_decimal(std::string_view texto, int casas_min, int casas_max, bool aparar_zeros = false);

// Amount: 2 decimals ("1.234,50").
std::string fmt_money(std::string_view texto);
// Quantity of the receipt: 4 decimals ("2,5000").
std::string fmt_qtd(std::string_view texto);
// Unit price of the receipt: the decimals its text has, at least 2 and at most 10, trailing
// zeros past the second dropped: 1.2345 gives 1,2345, 5.0000000000 gives 5,00.
std::string fmt_unitario(std::string_view texto);

// A count with its thousands grouped: 1234567 gives "1.234.567".
std::string fmt_inteiro(std::uint64_t n);

// `digitos` with `separador` between groups of three counted from the right:
// ("1234567", '.') gives "1.234.567". Any text is grouped byte by byte as it is.
std::string agrupar_milhares(std::string_view digitos, char separador);

// ---- dates -----------------------------------------------------------------------------

// A date or date-time as the NF-e writes them: AAAA-MM-DD, optionally followed by "T" and
// hh:mm or hh:mm:ss, optionally fractions of a second (.d...) and a time zone (Z or ±hh:mm);
// Unicode white space around it. Only the shape is checked, not the calendar.
bool data_valida(std::string_view texto);

// `texto` trimmed when it is empty or a date as above. Throws XmlInvalido
// "data/hora inválida em <campo>: '<texto>'" otherwise.
std::string exigir_data(std::string_view campo, std::string_view texto);

// The formatters of dates print what the text states, with no time-zone conversion. Empty
// text gives ""; text that is not a date as above throws XmlInvalido
// "data/hora inválida: '<texto>'".
// "2024-03-05T14:07:09-03:00" gives "05/03/2024 14:07:09"; a date without time the date alone.
std::string fmt_data(std::string_view dh_iso);
// The date alone: "05/03/2024".
std::string fmt_data_only(std::string_view dh_iso);
// The time alone, as written ("14:07:09", or "14:07" without seconds); "" without a time.
std::string fmt_hora(std::string_view dh_iso);

// ---- identifiers -----------------------------------------------------------------------

// CPF (11 code points) or CNPJ (14) with punctuation; any other length trimmed only.
std::string fmt_cpf_cnpj(std::string_view valor);
// CEP of 8 code points as 12345-678; anything else trimmed only.
std::string fmt_cep(std::string_view valor);
// The text in groups of 4 code points separated by one space.
std::string fmt_chave(std::string_view chave);

}  // namespace talvora
