#pragma once
// Files shipped beside the program, such as the window icon.
#include <string>

#include <QIcon>

namespace talvora {

// `nome` joined to the folder that holds the running executable (just `nome` when
// that folder cannot be found).
std::string resource_path(const std::string& nome);

// Every image of an icon file (all sizes of a .ico); a null icon when the file is
// missing, unreadable or not an image Qt can decode.
QIcon carregar_icone(const std::string& caminho);

}  // namespace talvora
