#pragma once
// Presentation of single DANFE fields: dates as the XML states them (never converted to
// another time zone), phone numbers, the note's number and series, freight modality.
// Text that does not have the expected shape comes back trimmed and otherwise unchanged.
#include <string>
#include <string_view>

namespace talvora::danfe {

// "2024-03-05T14:07:09-03:00" or "2024-03-05" -> "05/03/2024".
std::string fmt_data_br(std::string_view data_iso);
// The time of an ISO date-time ("14:07:09"); empty when the text has none.
std::string fmt_hora(std::string_view data_iso);
// "05/03/2024 14:07:09", or the date alone when there is no time.
std::string fmt_data_hora(std::string_view data_iso);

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
