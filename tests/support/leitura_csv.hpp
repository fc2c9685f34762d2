#pragma once
// Reading back the CSV texts the program writes, as a spreadsheet takes them apart.
#include <string>
#include <vector>

namespace talvora::teste {

// The fields of one CSV line separated by ';', quotes undone.
std::vector<std::string> campos_csv(const std::string& linha);

// The lines of a CSV text, each as its fields: a UTF-8 byte-order mark first (else
// std::runtime_error), CR LF line ends, no line break inside a field.
std::vector<std::vector<std::string>> ler_csv(const std::string& texto);

}  // namespace talvora::teste
