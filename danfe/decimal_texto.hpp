#pragma once
// Numbers of the DANFE, formatted from the XML's decimal text digit by digit: no binary
// floating point ever touches an amount, so 0.1 + 0.2 style errors and 17-digit limits
// cannot occur. Brazilian separators ("1.234.567,89"), rounding half away from zero (the
// receipt's fmt_money and fmt_qtd, in formatting.hpp, round through a double instead).
#include <string>
#include <string_view>

namespace talvora::danfe {

// The decimal text `texto` (Unicode white space around it, an optional sign, digits with
// at most one point; "12", "-3.5", ".5" and "7." are accepted) with between `casas_min`
// and `casas_max` decimals: more decimals than `casas_max` are rounded half away from
// zero, fewer than `casas_min` are padded with zeros. With `aparar_zeros`, trailing zeros
// beyond `casas_min` are dropped. A zero result carries no sign.
// Empty or blank text gives "", and text that is not such a number (exponents, commas,
// letters) comes back trimmed and unchanged, so the reader sees what the file holds.
// Precondition: 0 <= casas_min <= casas_max.
std::string fmt_decimal_texto(std::string_view texto, int casas_min, int casas_max, bool aparar_zeros = false);

// Amounts: always 2 decimals.
inline std::string fmt_valor(std::string_view texto) { return fmt_decimal_texto(texto, 2, 2); }
// Quantities, unit prices and weights: the decimals the document carries, at least 2, at most 10.
inline std::string fmt_quantidade(std::string_view texto) { return fmt_decimal_texto(texto, 2, 10); }
// Rates in percent: 2 to 4 decimals, without trailing zeros past the second ("18,00", "4,65", "0,7625").
inline std::string fmt_aliquota(std::string_view texto) { return fmt_decimal_texto(texto, 2, 4, true); }

}  // namespace talvora::danfe
