#pragma once
// Writing a whole file at once.
#include <string>
#include <string_view>

namespace talvora {

// Writes the bytes to a new or replaced file; a file that could not be written whole is
// removed again. Throws std::system_error naming the path.
void gravar_arquivo(const std::string& caminho, std::string_view bytes);

}  // namespace talvora
