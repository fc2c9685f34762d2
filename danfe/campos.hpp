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

// 10 digits -> (11) 3333-4444, 11 digits -> (11) 93333-4444; anything else as written.
std::string fmt_fone(std::string_view fone);
// nNF of up to 9 digits as 000.000.123.
std::string fmt_numero_nf(std::string_view numero);
// serie of up to 3 digits as 001.
std::string fmt_serie(std::string_view serie);
// CNPJ/CPF punctuated; an idEstrangeiro as written.
std::string fmt_documento(std::string_view documento, bool estrangeiro);

// modFrete with its meaning: "9 - SEM OCORRÊNCIA DE TRANSPORTE"; an unknown code alone.
std::string fmt_mod_frete(std::string_view mod_frete);

}  // namespace talvora::danfe
