#pragma once
// Presentation of single DANFE fields: quantities and rates, phone numbers, the note's
// number and series, freight modality. Amounts and dates are formatted by formatting.hpp.
// Text that does not have the expected shape comes back trimmed and otherwise unchanged.
#include <string>
#include <string_view>

#include "formatting.hpp"

namespace talvora::danfe {

// Quantities, unit prices and weights: the decimals the document carries, at least 2, at
// most 10 (rounded as formatting.hpp says beyond that).
inline std::string fmt_quantidade(std::string_view texto) { return fmt_decimal(texto, 2, 10); }
// Rates in percent: 2 to 4 decimals, without trailing zeros past the second ("18,00", "4,65", "0,7625").
inline std::string fmt_aliquota(std::string_view texto) { return fmt_decimal(texto, 2, 4, true); }

// Phone numbers as Brazilians write them: 0800 777 1234 (also 0300, 0500 and 0900),
// (11) 3333-4444 and (11) 93333-4444 with the area code, 3333-4444 and 93333-4444 without
// it, +55 (47) 3327-0000 with the country code; anything else as written.
std::string fmt_fone(std::string_view fone);
// AAMM (year and month of issue, as a referenced document states them) as MM/AA.
std::string fmt_mes_ano(std::string_view aamm);
// nNF of up to 9 digits as 000.000.123.
std::string fmt_numero_nf(std::string_view numero);
// serie of up to 3 digits as 001.
std::string fmt_serie(std::string_view serie);
// CNPJ/CPF punctuated; an idEstrangeiro as written.
std::string fmt_documento(std::string_view documento, bool estrangeiro);

// The IBGE code of a state ("SP" gives "35", "EX" abroad "99"); "00" when unknown.
std::string_view codigo_uf(std::string_view sigla);
// The state of an IBGE code ("35" gives "SP"); the code itself when unknown.
std::string sigla_uf(std::string_view codigo);

// modFrete with its meaning: "9 - SEM OCORRÊNCIA DE TRANSPORTE"; an unknown code alone.
std::string fmt_mod_frete(std::string_view mod_frete);

}  // namespace talvora::danfe
