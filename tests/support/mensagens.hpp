#pragma once
// Comparing the messages users read where the system's own text differs between systems.
#include <string>

namespace talvora::teste {

// A message without the system's own text, which follows the Portuguese one in parentheses
// ("arquivo ou pasta não encontrado (No such file or directory)") and, on Windows, is in the
// system's language.
inline std::string sem_texto_do_sistema(const std::string& mensagem) {
    const std::size_t parenteses = mensagem.rfind(" (");
    return parenteses == std::string::npos || mensagem.empty() || mensagem.back() != ')'
               ? mensagem
               : mensagem.substr(0, parenteses);
}

// The message as this system gives it: whole on POSIX systems, without the system's text on
// Windows.
inline std::string como_neste_sistema(const std::string& mensagem) {
#ifdef _WIN32
    return sem_texto_do_sistema(mensagem);
#else
    return mensagem;
#endif
}

}  // namespace talvora::teste
