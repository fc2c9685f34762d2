#pragma once
// The results of a batch as a CSV file that spreadsheet programs set up for Brazil open
// as they are: UTF-8 with a byte-order mark, fields separated by ';', lines ended by
// CR LF, a field quoted (with its quotes doubled) when it holds ';', '"', a line break or
// blanks at either end.
#include <string>
#include <vector>

#include "processor.hpp"

namespace talvora {

// The CSV text: the heading line Arquivo;Status;PDF;Mensagem, then one line per result in
// the given order: the input path, "OK" or "ERRO", the PDF's path (empty when there is
// none) and the message.
std::string montar_csv_resultados(const std::vector<ResultadoItem>& resultados);

}  // namespace talvora
